#pragma once
// One program per settings file, whoever started it. Every program holds a lock on a file beside its
// settings file (".raschet-dp.ini.lock" beside "raschet-dp.ini"): an advisory lock on the open file,
// which the system lets go however the program ends (a kill -9 or a power cut included), so a file
// left behind locks nothing; the file is made readable by everyone, so a lock left by another user's
// program is taken as well as one's own. A later start that finds the lock held by another user's
// program (or by one it cannot reach) runs a window that leaves the settings to that program.
//
// Among the starts of one user, the first also listens on a local socket named after its settings
// file; a later start hands its request over (come to the front, open this chain file) and ends.
// Copies with different settings files (a portable copy beside the installed one) have different
// locks and sockets and run side by side. The socket lies in a folder no one else can enter, where
// its path fits (a socket's path is short): the user's runtime folder ($XDG_RUNTIME_DIR), else the
// folder of the recovery files in the user's state folder (settings/recovery.h), else a folder of the
// user's own (mode 0700) in the temporary folder. A socket left by a killed program answers nobody:
// it is removed and the start goes on. Starts of one user that race, and a program that ends, are
// taken one at a time under a lock beside the socket, so a start never finds the settings held by
// a program of its own that does not listen yet, or no longer does. Where no folder will do, the
// lock beside the settings file alone keeps a later start from writing over the first one's.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace dp {

// The socket of the program for a settings file (any spelling of its path: the file's real path
// counts); empty when no private folder for it, where its path fits, could be found or made.
QString InstanceEndpoint(const QString& settingsPath);

class TSingleInstance : public QObject {
    Q_OBJECT

public:
    enum class TOutcome {
        First,      // no program runs for this settings file: this one listens for later starts
        HandedOver, // a running program took the request: this start ends
        NoAnswer,   // a program runs for this settings file and did not answer: this start ends
        Alone,      // no socket could be made: this start runs without the socket (Problem says why)
        InUse,      // a program this start cannot hand its request to (another user's, or one without
                    // a socket) runs for this settings file: this start runs, but leaves the settings
                    // to that one (Problem says why); it listens for its own user's later starts

    };

    explicit TSingleInstance(QObject* parent = nullptr);
    ~TSingleInstance() override;

    // Claims the settings file for this start, or hands chainFile (absolute, its name on disk; empty:
    // none) over to the program that has it. Waits at most answerMs for the running program's answer.
    TOutcome Claim(const QString& settingsPath, const std::string& chainFile, int answerMs = 10000);
    // What the last Claim gave.
    TOutcome Outcome() const { return outcome_; }
    // For NoAnswer, Alone and InUse: what went wrong, in Russian.
    QString Problem() const { return problem_; }
    // For InUse: the program that holds the settings, when the system tells ("пользователь ivanov,
    // процесс 1234"), else empty.
    QString Holder() const { return holder_; }
    // The socket this program listens on (after First).
    QString Endpoint() const { return endpoint_; }

    // What a later start asks of this program: it returns false when the program cannot take it any
    // more (its window has closed), and the later start then tries again as the first. Requests that
    // came before a handler was set are handed to it when it is set.
    using THandler = std::function<bool(const std::string& chainFile)>;
    void SetHandler(THandler handler);

    // Stops listening, and lets the settings file go (the program is ending).
    void Stop();

    // A lock held on a file (defined in the source).
    struct TFileLock;

private:
    TOutcome ClaimEndpoint(const QString& settingsPath, const std::string& chainFile, int answerMs);
    // Where no socket can be made: the lock file beside the settings file alone.
    TOutcome ClaimWithoutEndpoint();
    // Takes the lock beside the settings file, or learns who holds it (into problem_).
    enum class TSettingsLock { Taken, Held, Failed };
    TSettingsLock TakeSettingsLock();
    // Sends the request to a program listening on the endpoint. Connected: whether one listens;
    // the result: whether it took the request.
    bool HandOver(const std::string& chainFile, int answerMs, bool* connected);
    void TakeConnection(QLocalSocket* socket);

    QLocalServer* server_ = nullptr;
    QString endpoint_;
    QString problem_;
    QString holder_;
    TOutcome outcome_ = TOutcome::Alone;
    QString settingsLockPath_;
    std::unique_ptr<TFileLock> settingsLock_; // held while this program runs, when it is the first
    THandler handler_;
    std::vector<std::string> pending_; // requests that came before the handler: their chain files
};

// Removes the socket of the program that listens in this process and has not stopped, for the ends
// that skip Stop: exit() after the display died (run by itself at exit) and the toolkit's _exit
// after the Wayland compositor died (its announcement calls this). Async-signal-safe.
void RemoveListeningEndpoint();

} // namespace dp
