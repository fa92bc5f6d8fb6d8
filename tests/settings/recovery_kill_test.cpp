// Killed at random moments: the program (recovery_editor, the main window under a never-resting
// editing user) is ended by SIGKILL while it edits, and a start on its settings restores what its
// recovery file held: never a state the program did not have, never one older than the file was
// seen to hold before the kill. Each kill comes at a random moment after the program has written a
// first edit to the file, so every start restores from one; how many edits the kills lost, and how
// old the oldest of them was, are printed at the end (they grow with the machine's load, which the
// test leaves out of its verdict). The edits follow a fixed seed; only the kill moments fall where
// they fall.
#include "controls/controls.h"
#include "settings/recovery.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/scoped_recovery_folder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUndoStack>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace dp::test {
namespace {

constexpr uint64_t kSeed = 20261213;
constexpr int kKills = 50;
// How long the editor may take to start, and to write its first edit: what a sanitizer build on a
// machine loaded several times over may need. An editor that works ends each wait much sooner.
constexpr qint64 kLongWaitMs = 120000;

// What the editor reported, in its order.
struct TRun {
    // The chain after each edit (the first: the one it was ready with), and when the driver read it
    // (never before the edit was made).
    std::vector<std::string> chains;
    std::vector<qint64> readMs;
    // The chain a start would restore, as the editor last saw it, and how many edits had been made
    // then; while nothing was reported, the ready chain (the settings).
    std::string written;
    std::size_t writtenAfter = 0;
    bool writtenEdit = false; // a chain other than the ready one was reported written
    std::vector<std::string> faults;
};

std::string ChainText(const TForm1& form) {
    std::string text;
    TSettingsRecord record;
    record.Chain = form.Inputs();
    for (const TSetting& s : SettingsToWrite(record, false))
        text += s.section + '/' + s.key + '=' + s.value + ';';
    return text;
}

class RecoveryKills : public SettingsTest {
protected:
    // Runs the editor on settings until killAfterMs after it first reported an edited chain written.
    // The kill moment goes to *killedMs.
    TRun EditUntilKilled(const std::string& settings, uint64_t seed, qint64 killAfterMs, qint64* killedMs) {
        QProcess editor;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString(stateHome_));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        editor.setProcessEnvironment(environment);
        editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        editor.start(QStringLiteral(DP_RECOVERY_EDITOR),
                     {QString::fromStdString(settings), QString::number(seed)});
        TRun run;
        qint64 killAt = -1;
        const auto readLines = [&] {
            while (editor.canReadLine()) {
                const QByteArray line = editor.readLine().trimmed();
                const std::string chain = line.mid(line.lastIndexOf(' ') + 1).toStdString();
                if (line.startsWith("ready ") || line.startsWith("edit ")) {
                    run.chains.push_back(chain);
                    run.readMs.push_back(clock.elapsed());
                } else if (line.startsWith("written ")) {
                    run.written = chain;
                    run.writtenAfter = run.chains.size() - 1;
                    run.writtenEdit = run.writtenEdit || chain != run.chains.front();
                    // Whatever the program writes is a state it had: the chain of an edit made so far.
                    if (std::find(run.chains.begin(), run.chains.end(), chain) == run.chains.end())
                        run.faults.push_back("a chain it never had was written: " + chain);
                } else {
                    run.faults.push_back(line.toStdString());
                }
                if (run.chains.size() == 1 && run.written.empty()) run.written = run.chains.front();
                if (killAt < 0 && run.writtenEdit) killAt = clock.elapsed() + killAfterMs;
            }
        };
        while (editor.state() != QProcess::NotRunning && (killAt < 0 || clock.elapsed() < killAt)) {
            if (killAt < 0 && clock.elapsed() > kLongWaitMs) break;
            const qint64 wait = killAt < 0 ? 50 : std::clamp<qint64>(killAt - clock.elapsed(), 0, 20);
            editor.waitForReadyRead(static_cast<int>(wait));
            readLines();
        }
        *killedMs = clock.elapsed();
        EXPECT_EQ(editor.state(), QProcess::Running) << "the editor ended by itself";
        editor.kill();
        editor.waitForFinished();
        // What it reported up to its end: every line was printed before the kill.
        readLines();
        EXPECT_TRUE(run.writtenEdit) << "the editor never wrote an edit to its recovery file";
        return run;
    }

    TempFolder stateHomeFolder_;
    const std::string stateHome_ = stateHomeFolder_.Path();
    ScopedRecoveryFolder killRecovery_{stateHome_ + "/raschet-dp"};
};

// The kills above need the file written while the edits go on: a change starts the wait for the write,
// and the changes that follow do not start it again, or a user who never rests would never have one.
TEST_F(RecoveryKills, AStreamOfEditsDoesNotPostponeTheWrite) {
    WriteIni("[COMMON]\nU_RP=400\n");
    Start();
    const std::string file = RecoveryPath();
    struct stat st;
    QElapsedTimer clock;
    clock.start();
    int32_t volts = 400;
    while (::stat(file.c_str(), &st) != 0 && clock.elapsed() < kLongWaitMs) {
        User().Enter(QStringLiteral("Напряжение ДП, В"), {QString::number(++volts)});
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << "no write after " << volts - 400 << " edits";
}

TEST_F(RecoveryKills, AStartRestoresTheLastStateWrittenBeforeTheKill) {
    std::mt19937_64 random(kSeed);
    int edits = 0;
    int restored = 0;
    int lost = 0;
    qint64 oldestLostMs = 0; // the age of the oldest edit lost, at least
    for (int kill = 0; kill < kKills && !HasFailure(); ++kill) {
        // Each run on a settings file of its own, a chain of a few regenerators.
        const std::string settings = folder_.File("kill" + std::to_string(kill) + ".ini");
        WriteFile(settings, "[COMMON]\nU_RP=" + std::to_string(300 + random() % 400) +
                                "\nNumRegs=" + std::to_string(1 + random() % 5) + "\n");
        const qint64 killAfter = static_cast<qint64>(random() % 1200);
        qint64 killedMs = 0;
        const TRun run = EditUntilKilled(settings, kSeed + kill, killAfter, &killedMs);
        ASSERT_FALSE(run.chains.empty()) << "kill " << kill << ": the editor never got ready";
        ASSERT_TRUE(run.faults.empty()) << "kill " << kill << ": " << run.faults.front();
        ASSERT_TRUE(run.writtenEdit) << "kill " << kill;

        // The start after the kill, as the program starts.
        SetSettingsPath(settings);
        TForm1& f = Start();
        const std::string chain = ChainText(f);
        // The file held the chain last reported written, or a later write's: a state made since.
        std::size_t found = run.chains.size();
        for (std::size_t n = run.chains.size(); n-- > run.writtenAfter;) {
            if (run.chains[n] == chain) {
                found = n;
                break;
            }
        }
        if (found == run.chains.size() && chain == run.written) {
            for (std::size_t n = run.writtenAfter + 1; n-- > 0;) {
                if (run.chains[n] == chain) {
                    found = n;
                    break;
                }
            }
        }
        ASSERT_LT(found, run.chains.size())
            << "kill " << kill << " after " << run.chains.size() - 1 << " edits: restored\n"
            << chain << "\nthe recovery file last held, after edit " << run.writtenAfter << ":\n"
            << run.written;
        edits += static_cast<int>(run.chains.size()) - 1;
        restored += static_cast<int>(found);
        lost += static_cast<int>(run.chains.size() - 1 - found);
        if (found + 1 < run.chains.size())
            oldestLostMs = std::max(oldestLostMs, killedMs - run.readMs[found + 1]);
        // One undo returns to the settings as stored.
        if (chain != run.chains.front()) {
            ASSERT_EQ(f.UndoStack()->count(), 1) << "kill " << kill;
            f.EditUndo(&f);
            EXPECT_EQ(ChainText(f), run.chains.front()) << "kill " << kill;
        }
    }
    SetSettingsPath(settingsFile_);
    std::printf(
        "%d kills: %d edits made, %d restored, %d lost (the oldest at most %lld ms before its kill)\n",
        kKills, edits, restored, lost, static_cast<long long>(oldestLostMs));
}

} // namespace
} // namespace dp::test
