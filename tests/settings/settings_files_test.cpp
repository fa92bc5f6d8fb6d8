// Settings files that are not what the program wrote: garbage of every kind starts the program at
// once with the defaults or what parses; a file that cannot be read or written loses this run's
// settings, which the user who closes the window is told once, and an end by a signal is not.
#include "app/shutdown.h"
#include "settings/save_failure.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/row_names.h"
#include "tests/support/unprivileged.h"
#include "tests/util/failing_calls.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <gmock/gmock.h>

#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace dp::test {
namespace {

using dp::test::PrintTo;

// A start-up that takes longer than this is a freeze. The start-up time itself is measured by
// bench_settings (about half a second for the 100 MB file, a few milliseconds for the others); this
// bound only has to hold on a busy machine and in sanitizer builds, which run several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kFreezeLimitMs = 15000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr qint64 kFreezeLimitMs = 15000;
#else
constexpr qint64 kFreezeLimitMs = 5000;
#endif
#else
constexpr qint64 kFreezeLimitMs = 5000;
#endif

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// 100 MB of key lines in many sections, the real settings at the very end.
std::string HugeFile() {
    std::string text;
    text.reserve(100u << 20);
    const std::string line = "Key=" + std::string(90, 'v') + "\n";
    for (int block = 0; text.size() < (100u << 20); ++block) {
        text += "[S" + std::to_string(block) + "]\n";
        for (int i = 0; i < 1000; ++i) text += line;
    }
    return text + "[COMMON]\nNumRegs=2\n";
}

std::string LongLines() {
    const std::string digits(100000, '9');
    return "[COMMON]\nU_RP=" + digits + "\nNumRegs=" + std::string(100000, '1') + "\n[" +
           std::string(100000, 'A') + "]\n" + std::string(100000, 'k') +
           "=1\n[REG1]\nRR=" + std::string(100000, '7') + "\n";
}

std::string ExtremeChain(int count, const std::string& reg) {
    std::string text = "[COMMON]\nU_RP=2147483647\nNumRegs=" + std::to_string(count) + "\n";
    for (int n = 1; n <= count; ++n) text += "[REG" + std::to_string(n) + "]\n" + reg;
    return text;
}

// The whole literal, NUL bytes included.
template <std::size_t N> std::string WithNuls(const char (&text)[N]) {
    return std::string(text, N - 1);
}

struct BadFileCase {
    const char* name;
    std::function<std::string()> text;
    int count;   // regenerators expected
    int32_t uRP; // supply voltage expected
    int32_t rr1; // resistance of regenerator 1 expected
};

class BadSettingsFile : public SettingsTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadSettingsFile, StartsPromptlyWithWhatParses) {
    const BadFileCase& c = GetParam();
    WriteIni(c.text());
    QElapsedTimer timer;
    timer.start();
    TForm1& f = Start();
    f.show();
    QCoreApplication::processEvents();
    const qint64 elapsed = timer.elapsed();
    EXPECT_LT(elapsed, kFreezeLimitMs) << "start-up took " << elapsed << " ms";
    EXPECT_EQ(f.State.NumRegs, c.count);
    EXPECT_EQ(f.State.U_RP, c.uRP);
    EXPECT_EQ(f.State.Regs[1].RR, c.rr1);
    EXPECT_TRUE(f.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadSettingsFile,
    ::testing::Values(
        BadFileCase{"Empty", [] { return std::string(); }, 1, 370, 256},
        BadFileCase{"BlankLines", [] { return std::string("\n\r\n  \t \n\r\r"); }, 1, 370, 256},
        BadFileCase{"Binary", [] { return RandomBytes(1 << 16, 7); }, 1, 370, 256},
        BadFileCase{"BinaryThenSettings", [] { return RandomBytes(1 << 16, 8) + "\n[COMMON]\nNumRegs=4\n"; },
                    4, 370, 256},
        BadFileCase{"Huge100MB", HugeFile, 2, 370, 256},
        BadFileCase{"Lines100000Long", LongLines, 1, 370, 256},
        BadFileCase{"MissingBrackets", [] { return std::string("COMMON]\nNumRegs=5\n[REG1\nRR=5\n"); }, 1,
                    370, 5},
        BadFileCase{"CountAboveTheTable", [] { return std::string("[COMMON]\nNumRegs=999\n"); }, 200, 370,
                    256},
        BadFileCase{"NegativeCount", [] { return std::string("[COMMON]\nNumRegs=-5\n"); }, 1, 370, 256},
        BadFileCase{"VoltageBeyondInt32", [] { return std::string("[COMMON]\nU_RP=99999999999\n"); }, 1, 370,
                    256},
        BadFileCase{"NonNumericBooleans",
                    [] { return std::string("[COMMON]\nNumRegs=2\n[REG1]\nRR_ENT=yes\n[REG2]\nRR_ENT=-\n"); },
                    2, 370, 256},
        BadFileCase{"PointWhereTheSeparatorIsAComma",
                    [] { return std::string("[REG1]\nRR_LEN=12.5\nRR_DIA=0.9\nRL_P=5.5\n"); }, 1, 370, 256},
        BadFileCase{"NulBytes", [] { return WithNuls("[COMMON]\nNumRegs=3\0\n[REG1]\nRR=\0\n\0[REG\0"); }, 1,
                    370, 256},
        BadFileCase{"OnlyCarriageReturns", [] { return std::string("[COMMON]\rNumRegs=2\r[REG1]\rRR=7\r"); },
                    2, 370, 7},
        BadFileCase{"DuplicateSections",
                    [] { return std::string("[COMMON]\nNumRegs=2\n[common]\nNumRegs=9\n"); }, 2, 370, 256},
        BadFileCase{"ExtremeValues",
                    [] { return ExtremeChain(1, "RR=2147483647\nRR_LEN=-1\nRR_DIA=0\nRL_P=1E300\n"); }, 1,
                    INT32_MAX, INT32_MAX},
        BadFileCase{"ExtremeFullChain", [] { return ExtremeChain(200, "RR=-2147483648\nRL_P=-1E300\n"); },
                    200, INT32_MAX, INT32_MIN},
        BadFileCase{"LowestVoltage", [] { return std::string("[COMMON]\nU_RP=-2147483648\n"); }, 1, INT32_MIN,
                    256},
        BadFileCase{"HugeWindow",
                    [] { return std::string("[FSize]\nWidth=2147483647\nHeight=2147483647\n"); }, 1, 370,
                    256}),
    dp::test::RowNames());

// ---- A file that cannot be read ----

TEST_F(SettingsTest, UnreadableFileGivesOneRegenerator) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(settingsFile_))); // the settings "file" is a folder

    form_ = std::make_unique<TForm1>();
    TForm1& f = *form_;
    f.State.DebugLog = true;
    f.MemoLog->clear();
    ResetTable(f.State);
    const TLoadedSettings loaded = LoadSettings(f.SettingsRecord());
    EXPECT_TRUE(loaded.ReadFailed);
    EXPECT_EQ(loaded.Record.Chain.Regs.size(), 1u);
    EXPECT_EQ(loaded.Record.Chain.U_RP, 370);

    // The program's own start-up logs no debug lines: the log holds the calculation only.
    TForm1& g = Start();
    EXPECT_FALSE(g.MemoLog->toPlainText().contains(QStringLiteral("INI")));
    EXPECT_EQ(g.State.NumRegs, 1);
    EXPECT_TRUE(g.close()); // the write fails, and the user is told (see FailedCloseSave)
    EXPECT_TRUE(QFileInfo(QString::fromStdString(settingsFile_)).isDir());
    EXPECT_EQ(dialogs_->Messages().size(), 1u);
}

// ---- A folder that cannot be written ----

TEST_F(SettingsTest, ReadOnlyFolderLosesTheSettingsSilently) {
    const std::string original = "[COMMON]\nU_RP=400\n; mine\n";
    WriteIni(original);
    const std::string missing = folder_.File("other.ini");
    TForm1& f = Start();
    EXPECT_EQ(f.State.U_RP, 400);
    f.State.U_RP = 500;
    ASSERT_EQ(::chmod(folder_.Path().c_str(), 0555), 0);

    const int code = RunUnprivileged([&] {
        if (::access(folder_.Path().c_str(), W_OK) == 0) return 98; // still writable
        SaveSettings(f.SettingsRecord());
        SetSettingsPath(missing);
        SaveSettings(f.SettingsRecord());
        return 0;
    });
    ::chmod(folder_.Path().c_str(), 0700);
    if (code == kCouldNotDropRoot || code == 98) GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_EQ(code, 0); // no crash, no message box to wait in
    EXPECT_EQ(ReadIni(), original);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(missing)));
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("raschet-dp.ini")}); // no temporary file left behind
}

// ---- A save that fails at the close ----

// What makes the save fail; returns the file the message must name.
struct FailedSaveCase {
    const char* name;
    std::function<std::string(const SettingsTest& test, const std::string& settingsFile)> spoil;
    const char* message; // the first line of the message
    const char* reason;  // what the message gives as the reason
};

void PrintTo(const FailedSaveCase& c, std::ostream* os) {
    *os << c.name;
}

class FailedCloseSave : public SettingsTest, public ::testing::WithParamInterface<FailedSaveCase> {
protected:
    // Starts the window with one edit made, then makes its save fail.
    TForm1& StartAndSpoil() {
        TForm1& f = Start();
        f.show();
        f.State.U_RP = 444;
        path_ = GetParam().spoil(*this, settingsFile_);
        return f;
    }
    std::string path_;
};

TEST_P(FailedCloseSave, IsReportedOnceWhenTheUserCloses) {
    TForm1& f = StartAndSpoil();
    EXPECT_TRUE(f.close());
    test::Disarm();
    EXPECT_FALSE(f.isVisible()); // the window closes all the same
    EXPECT_TRUE(f.Closed());
    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    const TRecordedMessage& m = dialogs_->Messages().front();
    EXPECT_EQ(m.text, QString::fromUtf8(GetParam().message) + QChar(13) + u'"' +
                          QString::fromStdString(path_) + u'"' + QChar(13) + QStringLiteral("Причина: ") +
                          QString::fromUtf8(GetParam().reason) + u'.');
    EXPECT_EQ(m.caption, QStringLiteral("Расчет ДП"));
    EXPECT_EQ(m.icon, TMsgIcon::Warning);

    // Nothing after the close reports it again.
    f.close();
    EXPECT_FALSE(f.SaveSettingsOnce());
    EXPECT_EQ(dialogs_->Messages().size(), 1u);
}

TEST_P(FailedCloseSave, IsSilentWhenASignalEndsTheProgram) {
    InstallShutdownHandlers(MainWindowShutdownActions());
    TForm1& f = StartAndSpoil();
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !f.isVisible(); }));
    test::Disarm();
    EXPECT_TRUE(f.Closed());
    EXPECT_TRUE(dialogs_->Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedCloseSave,
    ::testing::Values(FailedSaveCase{"MissingFolder",
                                     [](const SettingsTest&, const std::string& file) {
                                         const std::string missing =
                                             file.substr(0, file.rfind('/')) + "/gone/raschet-dp.ini";
                                         SetSettingsPath(missing);
                                         return missing;
                                     },
                                     "Настройки не сохранены в файл:", "папка не существует"},
                      // Also root leaves a file alone that has no write bit.
                      FailedSaveCase{"ReadOnlyFile",
                                     [](const SettingsTest&, const std::string& file) {
                                         WriteFile(file, "[COMMON]\nU_RP=400\n");
                                         ::chmod(file.c_str(), 0444);
                                         return file;
                                     },
                                     "Настройки не сохранены в файл:",
                                     "нет прав на запись файла или папки (или файл защищен от записи)"},
                      FailedSaveCase{"FullDisk",
                                     [](const SettingsTest&, const std::string& file) {
                                         test::FailNextCall(test::TFailingCall::Fsync, ENOSPC);
                                         return file;
                                     },
                                     "Настройки не сохранены в файл:", "на диске нет места"},
                      // Larger than any settings file the program reads, so its other lines cannot be kept.
                      FailedSaveCase{"FileTooLargeToRead",
                                     [](const SettingsTest&, const std::string& file) {
                                         const int fd = ::open(
                                             file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                                         if (fd >= 0) {
                                             [[maybe_unused]] const int sized = ::ftruncate(fd, 300 << 20);
                                             ::close(fd);
                                         }
                                         return file;
                                     },
                                     "Настройки не сохранены: не удалось прочитать файл настроек:",
                                     "файл больше 256 МБ"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, SuccessfulCloseSaveTellsNothing) {
    TForm1& f = Start();
    f.State.U_RP = 444;
    EXPECT_TRUE(f.close());
    EXPECT_NE(ReadIni().find("U_RP=444"), std::string::npos);
    EXPECT_TRUE(dialogs_->Messages().empty());
}

} // namespace
} // namespace dp::test
