#pragma once
// One program per settings file. The first start listens on a local socket named after its settings
// file; a later start for the same file hands its request over (come to the front, open this chain
// file) and ends, so two windows never overwrite each other's settings. Copies with different
// settings files (a portable copy beside the installed one) have different sockets and run side by
// side.
//
// The socket lies in the user's runtime folder ($XDG_RUNTIME_DIR), else in a folder of the user's
// own (mode 0700) in the temporary folder. A socket left by a killed program answers nobody: it is
// removed and the start goes on as the first. Starts that race are taken one at a time under a lock
// file beside the socket (a lock left by a killed program is taken over).
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace dp {

// The socket of the program for a settings file (any spelling of its path: the file's real path
// counts); empty when no private folder for it could be found or made.
QString InstanceEndpoint(const QString& settingsPath);

class TSingleInstance : public QObject {
    Q_OBJECT

public:
    enum class TOutcome {
        First,      // no program runs for this settings file: this one listens for later starts
        HandedOver, // a running program took the request: this start ends
        NoAnswer,   // a program runs for this settings file and did not answer: this start ends
        Alone,      // no socket could be made: this start runs without the guard (Problem says why)
    };

    explicit TSingleInstance(QObject* parent = nullptr);
    ~TSingleInstance() override;

    // Claims the settings file for this start, or hands chainFile (absolute; empty: none) over to the
    // program that has it. Waits at most answerMs for the running program's answer.
    TOutcome Claim(const QString& settingsPath, const QString& chainFile, int answerMs = 10000);
    // For NoAnswer and Alone: what went wrong, in Russian.
    QString Problem() const { return problem_; }
    // The socket this program listens on (after First).
    QString Endpoint() const { return endpoint_; }

    // What a later start asks of this program: it returns false when the program cannot take it any
    // more (its window has closed), and the later start then tries again as the first. Requests that
    // came before a handler was set are handed to it when it is set.
    using THandler = std::function<bool(const QString& chainFile)>;
    void SetHandler(THandler handler);

    // Stops listening (the program is ending).
    void Stop();

private:
    // Sends the request to a program listening on the endpoint. Connected: whether one listens;
    // the result: whether it took the request.
    bool HandOver(const QString& chainFile, int answerMs, bool* connected);
    void TakeConnection(QLocalSocket* socket);

    QLocalServer* server_ = nullptr;
    QString endpoint_;
    QString problem_;
    THandler handler_;
    QStringList pending_; // requests that came before the handler: their chain files
};

// Removes the socket of the program that listens in this process and has not stopped, for the ends
// that skip Stop: exit() after the display died (run by itself at exit) and the toolkit's _exit
// after the Wayland compositor died (its announcement calls this). Async-signal-safe.
void RemoveListeningEndpoint();

} // namespace dp
