#include "app/single_instance.h"

#include "settings/recovery.h"
#include "settings/settings_location.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace dp {

namespace {

// The request a later start sends: the first line names the protocol, the second what is asked
// (the chain file percent-encoded in UTF-8, or nothing); the running program answers "ok".
constexpr char kHello[] = "raschet-dp 1";
constexpr char kOpen[] = "open ";
constexpr char kShow[] = "show";
constexpr char kAnswer[] = "ok";
// A request is two short lines; anything longer is not one of ours.
constexpr qint64 kMaxRequest = 64 * 1024;
// How long a later start waits to connect, and how long it keeps trying while a program that is
// ending still listens.
constexpr int kConnectMs = 2000;
constexpr int kEndingRetryMs = 5000;

// A folder only this user may use: owned by the user, a real folder (no link), no rights for others.
bool IsPrivateFolder(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

// Whether a socket's path is short enough: it has a short limit of its own.
bool Fits(const QString& endpoint) {
    return QFile::encodeName(endpoint).size() < static_cast<qsizetype>(sizeof(sockaddr_un::sun_path));
}

// The socket of the program for the settings file in a folder.
QString EndpointIn(const QString& folder, const QString& realSettingsPath) {
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(realSettingsPath), QCryptographicHash::Sha256);
    return folder + QStringLiteral("/raschet-dp-") + QString::fromLatin1(hash.toHex().left(16)) +
           QStringLiteral(".socket");
}

// The socket in the first folder that no one else can take and where its path fits: the runtime
// folder the session gives; the folder of the recovery files, in the user's own state folder; one of
// the user's own in the temporary folder. A folder in the temporary folder can be taken by another
// user first (made there, open to all, under the user's name), and even given back later, so it
// comes last: a start that found it taken and one that found it free would listen apart. Empty when
// none fits.
QString SocketIn(const QString& realSettingsPath) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && IsPrivateFolder(runtime)) {
        const QString endpoint = EndpointIn(QFile::decodeName(runtime), realSettingsPath);
        if (Fits(endpoint)) return endpoint;
    }
    if (PrepareRecoveryFolder() == 0) {
        const QByteArray state = QByteArray::fromStdString(RecoveryFolder());
        const QString endpoint = EndpointIn(QFile::decodeName(state), realSettingsPath);
        if (IsPrivateFolder(state) && Fits(endpoint)) return endpoint;
    }
    const QString own = QDir::tempPath() + QStringLiteral("/raschet-dp-") + QString::number(::geteuid());
    const QByteArray encoded = QFile::encodeName(own);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) return QString();
    const QString endpoint = EndpointIn(own, realSettingsPath);
    return IsPrivateFolder(encoded) && Fits(endpoint) ? endpoint : QString();
}

// The settings file as one path whatever spelling names it: the real path of the file, or of its
// folder while the file does not exist yet.
QString RealSettingsPath(const QString& settingsPath) {
    const QFileInfo file(settingsPath);
    if (const QString real = file.canonicalFilePath(); !real.isEmpty()) return real;
    if (const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath(); !folder.isEmpty())
        return folder + u'/' + file.fileName();
    return file.absoluteFilePath();
}

// The socket this process listens on, for RemoveListeningEndpoint; empty while none. Never freed: it
// is read on the way out of exit().
char* g_listening = nullptr;

// Forgets the socket when it is the one given (any when none is given).
void ForgetListeningEndpoint(const QString& endpoint = QString()) {
    if (g_listening == nullptr ||
        (!endpoint.isEmpty() && QFile::encodeName(endpoint) != QByteArray(g_listening)))
        return;
    char* path = g_listening;
    g_listening = nullptr;
    delete[] path;
}

void NoteListeningEndpoint(const QString& endpoint) {
    ForgetListeningEndpoint();
    const QByteArray path = QFile::encodeName(endpoint);
    g_listening = new char[static_cast<size_t>(path.size()) + 1];
    std::memcpy(g_listening, path.constData(), static_cast<size_t>(path.size()) + 1);
    static const bool registered = std::atexit(RemoveListeningEndpoint) == 0;
    (void)registered;
}

} // namespace

void RemoveListeningEndpoint() {
    // Only while still listening: after Stop the name may already be a later program's.
    if (g_listening != nullptr) ::unlink(g_listening);
}

QString InstanceEndpoint(const QString& settingsPath) {
    return SocketIn(RealSettingsPath(settingsPath));
}

TSingleInstance::TSingleInstance(QObject* parent) : QObject(parent) {}

TSingleInstance::~TSingleInstance() {
    Stop();
}

TSingleInstance::TOutcome TSingleInstance::Claim(const QString& settingsPath, const std::string& chainFile,
                                                 int answerMs) {
    outcome_ = ClaimEndpoint(settingsPath, chainFile, answerMs);
    return outcome_;
}

TSingleInstance::TOutcome TSingleInstance::ClaimWithoutEndpoint(const QString& settingsPath) {
    // The starts meet at a lock file beside the settings file instead: the first holds it while it
    // runs; a later one cannot hand its request over, and leaves the settings to the first.
    const QString real = RealSettingsPath(settingsPath);
    const QFileInfo file(real);
    CreateFoldersOf(QFile::encodeName(real).toStdString(), 0700);
    settingsLock_ = std::make_unique<QLockFile>(file.absolutePath() + QStringLiteral("/.") + file.fileName() +
                                                QStringLiteral(".lock"));
    // Held for the whole run, however long: never taken for a dead program's while its holder lives.
    settingsLock_->setStaleLockTime(0);
    const QString noSocket =
        QStringLiteral("нет личной папки для сокета (XDG_RUNTIME_DIR, папка состояния, %1)")
            .arg(QDir::tempPath());
    if (settingsLock_->tryLock(0)) {
        problem_ =
            noSocket + QStringLiteral(": второй запуск с тем же файлом настроек откроет свое окно, но не "
                                      "будет записывать настройки");
        return TOutcome::Alone;
    }
    const bool held = settingsLock_->error() == QLockFile::LockFailedError;
    settingsLock_.reset();
    if (!held) {
        problem_ = noSocket + QStringLiteral(": второй запуск с тем же файлом настроек не будет замечен");
        return TOutcome::Alone;
    }
    problem_ = QStringLiteral("программа с этим файлом настроек уже запущена, но связаться с ней нельзя (") +
               noSocket + QStringLiteral("): это окно не будет записывать настройки");
    return TOutcome::InUse;
}

TSingleInstance::TOutcome TSingleInstance::ClaimEndpoint(const QString& settingsPath,
                                                         const std::string& chainFile, int answerMs) {
    endpoint_ = InstanceEndpoint(settingsPath);
    if (endpoint_.isEmpty()) return ClaimWithoutEndpoint(settingsPath);
    // Starts that race take turns; a lock that is not had in time does not stop this one.
    QLockFile lock(endpoint_ + QStringLiteral(".lock"));
    lock.tryLock(kConnectMs);

    const QDeadlineTimer ending(kEndingRetryMs);
    for (;;) {
        bool connected = false;
        if (HandOver(chainFile, answerMs, &connected)) return TOutcome::HandedOver;
        if (!connected) break;
        // A program listens but did not take the request: it is ending, or it does not answer.
        if (ending.hasExpired()) {
            problem_ = QStringLiteral("программа с этим файлом настроек уже запущена, но не отвечает");
            return TOutcome::NoAnswer;
        }
        QThread::msleep(100);
    }
    // Nobody listens: a socket there was left by a program that was killed.
    QLocalServer::removeServer(endpoint_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(endpoint_)) {
        problem_ = QStringLiteral("сокет %1 не создан (%2): второй запуск с тем же файлом настроек не будет "
                                  "замечен")
                       .arg(endpoint_, server_->errorString());
        delete server_;
        server_ = nullptr;
        return TOutcome::Alone;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) TakeConnection(socket);
    });
    NoteListeningEndpoint(endpoint_);
    return TOutcome::First;
}

bool TSingleInstance::HandOver(const std::string& chainFile, int answerMs, bool* connected) {
    QLocalSocket socket;
    socket.connectToServer(endpoint_);
    *connected = socket.waitForConnected(kConnectMs);
    if (!*connected) return false;
    QByteArray request = QByteArray(kHello) + '\n';
    request += chainFile.empty()
                   ? QByteArray(kShow)
                   : QByteArray(kOpen) + QByteArray::fromStdString(chainFile).toPercentEncoding();
    request += '\n';
    socket.write(request);
    socket.flush();
    const QDeadlineTimer deadline(answerMs);
    QByteArray answer;
    while (!answer.contains('\n') && !deadline.hasExpired()) {
        if (socket.bytesAvailable() == 0 &&
            !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break; // closed, or no answer in time
        answer += socket.readAll();
    }
    return answer.startsWith(QByteArray(kAnswer) + '\n');
}

void TSingleInstance::TakeConnection(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (socket->bytesAvailable() > kMaxRequest) {
            socket->abort();
            return;
        }
        if (!socket->canReadLine()) return;
        const QByteArray hello = socket->peek(kMaxRequest);
        const QList<QByteArray> lines = hello.split('\n');
        if (lines.size() < 3) return; // the second line has not come yet
        socket->readAll();
        std::string chainFile;
        bool understood = lines[0] == kHello;
        if (lines[1].startsWith(kOpen))
            chainFile =
                QByteArray::fromPercentEncoding(lines[1].mid(static_cast<qsizetype>(sizeof kOpen) - 1))
                    .toStdString();
        else if (lines[1] != kShow)
            understood = false;
        if (!understood) {
            socket->abort();
            return;
        }
        bool taken = true;
        if (handler_)
            taken = handler_(chainFile);
        else
            pending_.push_back(chainFile);
        // A program whose window has closed answers nothing: the later start becomes the first.
        if (!taken) {
            socket->abort();
            return;
        }
        socket->write(QByteArray(kAnswer) + '\n');
        socket->flush();
        socket->disconnectFromServer();
    });
}

void TSingleInstance::SetHandler(THandler handler) {
    handler_ = std::move(handler);
    const std::vector<std::string> pending = std::exchange(pending_, std::vector<std::string>());
    if (handler_)
        for (const std::string& file : pending) handler_(file);
}

void TSingleInstance::Stop() {
    settingsLock_.reset(); // unlocks
    if (server_ == nullptr) return;
    ForgetListeningEndpoint(endpoint_);
    server_->close(); // removes the socket
    delete server_;
    server_ = nullptr;
}

} // namespace dp
