#include "app/single_instance.h"

#include "settings/recovery.h"
#include "settings/save_failure.h"
#include "settings/settings_location.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// The mode of a lock file this program makes, whatever the umask: readable by everyone, so that every
// user who may run the program on the settings file beside it can open it and take its lock (an
// advisory lock needs no right to write). The file is empty and tells nothing.
constexpr mode_t kLockFileMode = 0644;
// How often a lock that was taken from under its file (the file removed by its last holder as it
// ended, or a foreign file put aside) is tried again.
constexpr int kLockAttempts = 20;

bool SameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What stands at a lock file's path.
enum class TLockPath {
    Opened,  // a file, opened (made when it was missing)
    Gone,    // a file that was removed while it was being opened: try again
    Foreign, // something that cannot be opened as a lock file (a link, a file no one may read)
    Failed,  // none can be made (errno)
};

// Opens the lock file at path, making it when it is missing (into *fd). Never follows a link: another
// user may make entries in a shared folder.
TLockPath OpenLockFile(const QByteArray& path, int* fd) {
    constexpr int kFlags = O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    *fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | kFlags, kLockFileMode);
    if (*fd >= 0) {
        ::fchmod(*fd, kLockFileMode); // the umask may have taken the others' right to read
        return TLockPath::Opened;
    }
    if (errno != EEXIST) return TLockPath::Failed;
    // Writable where it may be (a lock over a network file system needs it), else readable.
    *fd = ::open(path.constData(), O_RDWR | kFlags);
    if (*fd < 0 && errno == EACCES) *fd = ::open(path.constData(), O_RDONLY | kFlags);
    if (*fd >= 0) return TLockPath::Opened;
    return errno == ENOENT ? TLockPath::Gone : TLockPath::Foreign;
}

} // namespace

// A lock held on a file: an advisory lock on the open file, which the system lets go when the holder
// ends, however it ends. The file's existence proves nothing.
struct TSingleInstance::TFileLock {
    enum class TResult { Taken, Held, Failed };

    int fd = -1;
    QByteArray path;

    TFileLock() = default;
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;
    ~TFileLock() { Release(); }

    // Takes the lock on the file at path without waiting: Taken, Held by another open of the file (a
    // running program), or Failed (errno in *error). A file left at the path that is no lock file of
    // ours (a link, a pipe, a file no one may read) is put aside first.
    TResult Take(const QByteArray& lockPath, int* error) {
        Release();
        path = lockPath;
        for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
            // What stands there before it is opened: only that is put aside, never a lock file another
            // start made in its place meanwhile.
            struct stat seen;
            const bool there = ::lstat(path.constData(), &seen) == 0;
            TLockPath what = OpenLockFile(path, &fd);
            *error = errno;
            if (what == TLockPath::Gone) continue;
            if (what == TLockPath::Failed) return TResult::Failed;
            struct stat opened;
            if (what == TLockPath::Opened && (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))) {
                what = TLockPath::Foreign;
                *error = EINVAL;
            }
            if (what == TLockPath::Foreign) {
                // Nothing this program makes: the lock files it makes are regular files everyone may
                // read, and no program can hold a lock on anything else there. It is put aside.
                Close();
                struct stat now;
                if (!there || ::lstat(path.constData(), &now) != 0 || !SameInode(now, seen) ||
                    ::unlink(path.constData()) == 0 || errno == ENOENT)
                    continue;
                return TResult::Failed;
            }
            const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            if (!locked && errno != EWOULDBLOCK) {
                *error = errno;
                Close();
                return TResult::Failed;
            }
            // The lock counts only on the file the path still names: its last holder removes it as it
            // ends, and a later one makes a new one.
            struct stat named;
            if (::lstat(path.constData(), &named) == 0 && SameInode(named, opened)) {
                if (locked) return TResult::Taken;
                Close();
                return TResult::Held;
            }
            Close();
        }
        *error = EAGAIN;
        return TResult::Failed;
    }

    // Takes the lock, waiting at most ms while another holds it; false when it was not had in time.
    bool TakeWithin(const QByteArray& lockPath, int ms) {
        const QDeadlineTimer deadline(ms);
        int error = 0;
        for (;;) {
            const TResult result = Take(lockPath, &error);
            if (result == TResult::Taken) return true;
            if (result == TResult::Failed || deadline.hasExpired()) return false;
            QThread::msleep(5);
        }
    }

    // Lets the lock go, and removes the file while still holding it (when the path still names it),
    // so that a start that opened it meanwhile sees that it was taken from under it.
    void Release() {
        if (fd < 0) return;
        struct stat opened, named;
        if (::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && SameInode(opened, named))
            ::unlink(path.constData());
        Close();
    }

    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    // Who holds the lock on the file at path, as the system's table of locks tells: "пользователь
    // NAME, процесс PID", or empty when it does not tell (another user's processes hidden from this
    // one, no such table).
    static QString Holder(const QByteArray& path) {
        struct stat st;
        if (::stat(path.constData(), &st) != 0) return QString();
        std::FILE* locks = std::fopen("/proc/locks", "re");
        if (locks == nullptr) return QString();
        char line[256];
        long pid = -1;
        while (pid < 0 && std::fgets(line, sizeof line, locks) != nullptr) {
            char kind[16] = {}, mode[16] = {};
            long holder = 0;
            unsigned major = 0, minor = 0;
            unsigned long long inode = 0;
            // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"
            if (std::sscanf(line, "%*[^:]: %15s %*s %15s %ld %x:%x:%llu", kind, mode, &holder, &major, &minor,
                            &inode) == 6 &&
                std::strcmp(kind, "FLOCK") == 0 && holder > 0 && makedev(major, minor) == st.st_dev &&
                inode == st.st_ino)
                pid = holder;
        }
        std::fclose(locks);
        if (pid < 0) return QString();
        struct stat process;
        if (::stat(QByteArray("/proc/" + QByteArray::number(static_cast<qlonglong>(pid))).constData(),
                   &process) != 0)
            return QStringLiteral("процесс %1").arg(pid);
        QString user = QString::number(process.st_uid);
        passwd entry;
        passwd* found = nullptr;
        char buffer[1024];
        if (::getpwuid_r(process.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
            user = QString::fromLocal8Bit(found->pw_name);
        return QStringLiteral("пользователь %1, процесс %2").arg(user).arg(pid);
    }
};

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
    Stop();
    problem_.clear();
    holder_.clear();
    const QFileInfo real(RealSettingsPath(settingsPath));
    settingsLockPath_ =
        real.absolutePath() + QStringLiteral("/.") + real.fileName() + QStringLiteral(".lock");
    // The folder the settings will be saved in; the lock file lies there.
    CreateFoldersOf(QFile::encodeName(real.absoluteFilePath()).toStdString(), 0700);
    outcome_ = ClaimEndpoint(settingsPath, chainFile, answerMs);
    return outcome_;
}

TSingleInstance::TSettingsLock TSingleInstance::TakeSettingsLock() {
    settingsLock_ = std::make_unique<TFileLock>();
    int error = 0;
    const TFileLock::TResult result = settingsLock_->Take(QFile::encodeName(settingsLockPath_), &error);
    if (result == TFileLock::TResult::Taken) return TSettingsLock::Taken;
    settingsLock_.reset();
    if (result == TFileLock::TResult::Held) {
        holder_ = TFileLock::Holder(QFile::encodeName(settingsLockPath_));
        problem_ = QStringLiteral("программа с этим файлом настроек уже запущена") +
                   (holder_.isEmpty() ? QString() : QStringLiteral(" (") + holder_ + u')');
        return TSettingsLock::Held;
    }
    problem_ = QStringLiteral("файл блокировки %1 не создан (%2): ")
                   .arg(settingsLockPath_, QString::fromStdString(SaveFailureReason(
                                               {.path = {}, .step = TSaveStep::WriteFile, .error = error})));
    return TSettingsLock::Failed;
}

TSingleInstance::TOutcome TSingleInstance::ClaimWithoutEndpoint() {
    // The starts meet at the lock file beside the settings file only: the first holds it while it
    // runs; a later one cannot hand its request over, and leaves the settings to the first.
    const QString noSocket =
        QStringLiteral("нет личной папки для сокета (XDG_RUNTIME_DIR, папка состояния, %1)")
            .arg(QDir::tempPath());
    switch (TakeSettingsLock()) {
    case TSettingsLock::Taken:
        problem_ =
            noSocket + QStringLiteral(": второй запуск с тем же файлом настроек откроет свое окно, но не "
                                      "будет записывать настройки");
        return TOutcome::Alone;
    case TSettingsLock::Held:
        problem_ += QStringLiteral(", но связаться с ней нельзя (") + noSocket +
                    QStringLiteral("): это окно не будет записывать настройки");
        return TOutcome::InUse;
    case TSettingsLock::Failed:
        break;
    }
    problem_ = noSocket + QStringLiteral("; ") + problem_ +
               QStringLiteral("второй запуск с тем же файлом настроек не будет замечен");
    return TOutcome::Alone;
}

TSingleInstance::TOutcome TSingleInstance::ClaimEndpoint(const QString& settingsPath,
                                                         const std::string& chainFile, int answerMs) {
    endpoint_ = InstanceEndpoint(settingsPath);
    if (endpoint_.isEmpty()) return ClaimWithoutEndpoint();
    // This user's starts, and the ends of this user's programs, take turns: a program of this user
    // that holds the settings then listens, and one that listens holds them. A turn that is not had
    // in time does not stop this start.
    const QByteArray turnPath = QFile::encodeName(endpoint_ + QStringLiteral(".lock"));
    TFileLock turn;
    const QDeadlineTimer ending(kEndingRetryMs);
    for (;;) {
        turn.TakeWithin(turnPath, kConnectMs);
        bool connected = false;
        if (HandOver(chainFile, answerMs, &connected)) return TOutcome::HandedOver;
        if (!connected) break;
        // A program listens but did not take the request: it is ending, or it does not answer.
        turn.Release();
        if (ending.hasExpired()) {
            problem_ = QStringLiteral("программа с этим файлом настроек уже запущена, но не отвечает");
            return TOutcome::NoAnswer;
        }
        QThread::msleep(100);
    }
    // No program of this user listens for this settings file. Another user's program (or one that
    // cannot listen) may still run on it: the lock beside the settings file tells.
    const TSettingsLock settings = TakeSettingsLock();
    const bool inUse = settings == TSettingsLock::Held;
    if (inUse)
        problem_ += QStringLiteral(", но связаться с ней нельзя: это окно не будет записывать настройки");
    else if (settings == TSettingsLock::Failed)
        problem_ += QStringLiteral("запуск с тем же файлом настроек другим пользователем не будет замечен");
    // A socket there was left by a program that was killed.
    QLocalServer::removeServer(endpoint_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(endpoint_)) {
        if (!inUse)
            problem_ = QStringLiteral("сокет %1 не создан (%2): второй запуск с тем же файлом настроек ")
                           .arg(endpoint_, server_->errorString()) +
                       (settings == TSettingsLock::Taken
                            ? QStringLiteral("откроет свое окно, но не будет записывать настройки")
                            : QStringLiteral("не будет замечен"));
        delete server_;
        server_ = nullptr;
        return inUse ? TOutcome::InUse : TOutcome::Alone;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) TakeConnection(socket);
    });
    NoteListeningEndpoint(endpoint_);
    return inUse ? TOutcome::InUse : TOutcome::First;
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
    // In turn with this user's starts: one that comes meanwhile finds this program listening and
    // holding the settings, or neither.
    TFileLock turn;
    if (server_ != nullptr) {
        turn.TakeWithin(QFile::encodeName(endpoint_ + QStringLiteral(".lock")), kConnectMs);
        ForgetListeningEndpoint(endpoint_);
        server_->close(); // removes the socket
        delete server_;
        server_ = nullptr;
    }
    settingsLock_.reset(); // lets the settings go
}

} // namespace dp
