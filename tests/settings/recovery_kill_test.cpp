// Killed at random moments: the program (recovery_editor, the main window under a never-resting
// editing user) is ended by SIGKILL while it edits, and a start on its settings restores every edit
// made more than a second before the kill. Edits of the last second may be lost; the figures are
// printed at the end. The edits follow a fixed seed; only the kill moments fall where they fall.
#include "settings/recovery.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/scoped_recovery_folder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUndoStack>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace dp::test {
namespace {

constexpr uint64_t kSeed = 20261213;
constexpr int kKills = 50;
// Edits older than this at the kill must be restored.
constexpr qint64 kKeptAfterMs = 1000;

// A line of the editor's output and when the driver read it: never before the edit was made.
struct TEdit {
    std::string chain;
    qint64 readMs;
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
    // Runs the editor on settings until killMs after it is ready; the chain it was ready with comes
    // first. The kill moment goes to *killedMs.
    std::vector<TEdit> EditUntilKilled(const std::string& settings, uint64_t seed, qint64 killAfterReadyMs,
                                       qint64* killedMs) {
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
        std::vector<TEdit> edits;
        qint64 killAt = -1;
        const auto readLines = [&] {
            while (editor.canReadLine()) {
                const QByteArray line = editor.readLine().trimmed();
                const qsizetype space = line.lastIndexOf(' ');
                edits.push_back({line.mid(space + 1).toStdString(), clock.elapsed()});
                if (killAt < 0 && line.startsWith("ready ")) killAt = clock.elapsed() + killAfterReadyMs;
            }
        };
        while (editor.state() != QProcess::NotRunning && (killAt < 0 || clock.elapsed() < killAt)) {
            if (clock.elapsed() > 30000) break; // the editor never started
            const qint64 wait = killAt < 0 ? 50 : std::clamp<qint64>(killAt - clock.elapsed(), 0, 20);
            editor.waitForReadyRead(static_cast<int>(wait));
            readLines();
        }
        *killedMs = clock.elapsed();
        EXPECT_EQ(editor.state(), QProcess::Running) << "the editor ended by itself";
        editor.kill();
        editor.waitForFinished();
        readLines();
        return edits;
    }

    TempFolder stateHomeFolder_;
    const std::string stateHome_ = stateHomeFolder_.Path();
    ScopedRecoveryFolder killRecovery_{stateHome_ + "/raschet-dp"};
};

TEST_F(RecoveryKills, EveryEditOlderThanASecondIsRestored) {
    std::mt19937_64 random(kSeed);
    int edits = 0;
    int restored = 0;
    int lost = 0;
    int checkedOld = 0;      // kills with edits older than a second to restore
    qint64 oldestLostMs = 0; // the age of the oldest edit lost, at least
    for (int kill = 0; kill < kKills && !HasFailure(); ++kill) {
        // Each run on a settings file of its own, a chain of a few regenerators.
        const std::string settings = folder_.File("kill" + std::to_string(kill) + ".ini");
        WriteFile(settings, "[COMMON]\nU_RP=" + std::to_string(300 + random() % 400) +
                                "\nNumRegs=" + std::to_string(1 + random() % 5) + "\n");
        const qint64 killAfter = 100 + static_cast<qint64>(random() % 1600);
        qint64 killedMs = 0;
        const std::vector<TEdit> made = EditUntilKilled(settings, kSeed + kill, killAfter, &killedMs);
        ASSERT_FALSE(made.empty()) << "kill " << kill << ": the editor never got ready";

        // The start after the kill, as the program starts.
        SetSettingsPath(settings);
        TForm1& f = Start();
        const std::string chain = ChainText(f);
        // Edits 1..old were made more than a second before the kill.
        std::size_t old = 0;
        for (std::size_t n = 1; n < made.size(); ++n)
            if (killedMs - made[n].readMs > kKeptAfterMs) old = n;
        // The latest edit whose chain the start has, from the oldest one that must be kept on.
        std::size_t found = made.size();
        for (std::size_t n = made.size(); n-- > old;) {
            if (made[n].chain == chain) {
                found = n;
                break;
            }
        }
        ASSERT_LT(found, made.size())
            << "kill " << kill << " after " << killAfter << " ms: " << made.size() - 1 << " edits, " << old
            << " of them older than a second, restored:\n"
            << chain << "\nlast kept edit:\n"
            << made[old].chain;
        edits += static_cast<int>(made.size()) - 1;
        restored += static_cast<int>(found);
        lost += static_cast<int>(made.size() - 1 - found);
        if (found + 1 < made.size()) oldestLostMs = std::max(oldestLostMs, killedMs - made[found + 1].readMs);
        if (old > 0) ++checkedOld;
        // One undo returns to the settings as stored.
        if (chain != made.front().chain) {
            ASSERT_EQ(f.UndoStack()->count(), 1) << "kill " << kill;
            f.EditUndo(&f);
            EXPECT_EQ(ChainText(f), made.front().chain) << "kill " << kill;
        }
    }
    SetSettingsPath(settingsFile_);
    std::printf(
        "%d kills: %d edits made, %d restored, %d lost (all within the last second, the oldest at most "
        "%lld ms before its kill); %d kills came more than a second after an edit\n",
        kKills, edits, restored, lost, static_cast<long long>(oldestLostMs), checkedOld);
    EXPECT_GT(checkedOld, kKills / 4) << "too few kills tested the edits older than a second";
}

} // namespace
} // namespace dp::test
