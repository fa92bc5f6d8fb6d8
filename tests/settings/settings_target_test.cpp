// Loading and saving the settings as a record, without the main window: the regenerators, choices and
// geometry the load gives, an unreadable file, and what the save writes.
#include "settings/app_settings.h"
#include "tests/support/row_names.h"
#include "tests/support/scoped_separator.h"
#include "tests/support/scoped_settings_path.h"
#include "tests/support/temp_folder.h"
#include "util/uStrUtils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRect>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dp::test {
namespace {

using dp::test::PrintTo;

// The window as designed, before the settings are read: no regenerator yet, the 75 W source and the
// choke "24 РЛ" selected, the designed outer size at the designed place.
TSettingsRecord Designed() {
    TSettingsRecord r;
    r.Chain.Regs.clear();
    r.Chain.Is75W = true;
    r.Chain.Choke = TChoke::R24;
    r.Geometry = {.Left = 256, .Top = 119, .Width = 834, .Height = 478};
    return r;
}

class SettingsWithoutWindow : public ::testing::Test {
protected:
    void WriteIni(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }
    std::string ReadIni() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    TempFolder folder_;
    const std::string path_ = folder_.File("raschet-dp.ini");
    ScopedSettingsPath settingsPath_{path_};
    ScopedDecimalSeparator separator_{','};
};

TEST_F(SettingsWithoutWindow, LoadGivesTheChainTheChoicesAndThePlace) {
    WriteIni("[COMMON]\nU_RP=400\nNumRegs=3\nP_RP=75\nR_LRP=6\n[REG1]\nRR=101\nRL_P=7,5\n[REG2]\nRR=102\n"
             "RR_ENT=0\n[REG3]\nRR=103\n[FSize]\nWidth=700\nHeight=400\nLeft=-20\nTop=30\n");
    const TLoadedSettings loaded = LoadSettings(Designed());
    EXPECT_FALSE(loaded.ReadFailed);
    const TSettingsRecord& r = loaded.Record;
    EXPECT_EQ(r.Chain.U_RP, 400);
    ASSERT_EQ(r.Chain.Regs.size(), 3u);
    const TRegInputs initial;
    EXPECT_EQ(r.Chain.Regs[0],
              (TRegInputs{.RR = 101, .RR_ENT = true, .RR_LEN = 10, .RR_DIA = 1.2, .RL_P = 7.5}));
    EXPECT_EQ(r.Chain.Regs[1],
              (TRegInputs{.RR = 102, .RR_ENT = false, .RR_LEN = 10, .RR_DIA = 1.2, .RL_P = 5.5}));
    EXPECT_EQ(r.Chain.Regs[2].RR, 103);
    EXPECT_EQ(r.Chain.Regs[2].RL_P, initial.RL_P) << "a missing key keeps the initial input";
    EXPECT_TRUE(r.Chain.Is75W);
    EXPECT_EQ(r.Chain.Choke, TChoke::R6);
    EXPECT_EQ(r.Geometry, (TWindowGeometry{.Left = -20, .Top = 30, .Width = 700, .Height = 400}));
}

// Each stored count gives that many regenerators, within the table; the window's place defaults to
// the screen's corner, its size to the designed one.
TEST_F(SettingsWithoutWindow, MissingFileGivesTheDefaultsAndCountsAreKeptInTheTable) {
    TLoadedSettings loaded = LoadSettings(Designed());
    EXPECT_FALSE(loaded.ReadFailed);
    EXPECT_EQ(loaded.Record.Chain,
              (TChainInputs{.U_RP = 370, .Regs = {TRegInputs{}}, .Is75W = false, .Choke = TChoke::R16}));
    EXPECT_EQ(loaded.Record.Geometry, (TWindowGeometry{.Left = 0, .Top = 0, .Width = 834, .Height = 478}));
    for (const auto& [text, count] : {std::pair{"0", 1}, {"-5", 1}, {"999", 200}, {"$C8", 200}, {"x", 1}}) {
        WriteIni(std::string("[COMMON]\nNumRegs=") + text + "\n");
        EXPECT_EQ(LoadSettings(Designed()).Record.Chain.Regs.size(), static_cast<size_t>(count)) << text;
    }
}

struct SelectionCase {
    const char* name;
    std::string common; // the lines of [COMMON]
    bool is75W;
    TChoke choke;
};

class StoredSelection : public SettingsWithoutWindow, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(StoredSelection, SelectsOnePowerAndOneChoke) {
    WriteIni("[COMMON]\n" + GetParam().common);
    const TChainInputs chain = LoadSettings(Designed()).Record.Chain;
    EXPECT_EQ(chain.Is75W, GetParam().is75W);
    EXPECT_EQ(chain.Choke, GetParam().choke);
}

INSTANTIATE_TEST_SUITE_P(Values, StoredSelection,
                         ::testing::Values(SelectionCase{"Defaults", "", false, TChoke::R16},
                                           SelectionCase{"Power100Is75", "P_RP=100\n", true, TChoke::R16},
                                           SelectionCase{"Power150", "P_RP=150\n", false, TChoke::R16},
                                           SelectionCase{"Choke24", "R_LRP=24\n", false, TChoke::R24},
                                           SelectionCase{"Choke12IsNone", "R_LRP=12\n", false, TChoke::None},
                                           SelectionCase{"ChokeHex", "R_LRP=$10\n", false, TChoke::R16},
                                           SelectionCase{"UnreadableNumbersGiveTheDefaults",
                                                         "P_RP=x\nR_LRP=\n", false, TChoke::R16}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a screen the largest window is the designed one, and only the size tells whether the
// stored window is usable.
TEST_F(SettingsWithoutWindow, SizeIsLimitedToTheDesignedSizeWithoutAScreen) {
    WriteIni("[FSize]\nWidth=100000\nHeight=300\nLeft=99999\n");
    EXPECT_EQ(LoadSettings(Designed()).Record.Geometry,
              (TWindowGeometry{.Left = 32767, .Top = 0, .Width = 834, .Height = 300}));
    WriteIni("[FSize]\nWidth=-100\nHeight=0\nLeft=99999\n");
    EXPECT_EQ(LoadSettings(Designed()).Record.Geometry,
              (TWindowGeometry{.Left = 0, .Top = 0, .Width = 834, .Height = 478}));
}

// Nothing of an unreadable file is taken: one regenerator at 370 V, and the choices and the window
// as designed.
TEST_F(SettingsWithoutWindow, UnreadableFileGivesOneRegeneratorAndKeepsTheDesign) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path_))); // the settings "file" is a folder
    const TLoadedSettings loaded = LoadSettings(Designed());
    EXPECT_TRUE(loaded.ReadFailed);
    TSettingsRecord expected = Designed();
    expected.Chain.Regs.resize(1);
    EXPECT_EQ(loaded.Record, expected);
}

TEST_F(SettingsWithoutWindow, SaveWritesWhatTheTargetHoldsAndALoadReadsItBack) {
    TSettingsRecord record = Designed();
    record.Chain.U_RP = 410;
    record.Chain.Regs.resize(2);
    record.Chain.Regs[1].RR_ENT = false;
    record.Chain.Regs[1].RR_DIA = 0.9;
    record.Chain.Is75W = false;
    record.Chain.Choke = TChoke::None;
    record.Geometry.Left = 12;
    record.Geometry.Top = -7;
    record.Geometry.Maximized = true;
    SaveSettings(record);
    EXPECT_EQ(ReadIni(), "[COMMON]\nU_RP=410\nNumRegs=2\nP_RP=150\nR_LRP=0\n"
                         "[REG1]\nRR_ENT=1\nRR=256\nRR_LEN=10\nRR_DIA=1,2\nRL_P=5,5\n"
                         "[REG2]\nRR_ENT=0\nRR=256\nRR_LEN=10\nRR_DIA=0,9\nRL_P=5,5\n"
                         "[FSize]\nWidth=834\nHeight=478\nLeft=12\nTop=-7\nMaximized=1\n");

    EXPECT_EQ(LoadSettings(Designed()).Record, record);
}

// The plan window's settings in a section of their own, after the window's; a file without it has none,
// and a section with some keys gives the others their defaults.
TEST_F(SettingsWithoutWindow, PlanSettingsHaveASectionOfTheirOwn) {
    EXPECT_FALSE(LoadSettings(Designed()).Record.Plan.has_value());
    TSettingsRecord record = Designed();
    record.Chain.Regs.resize(1);
    record.Plan =
        TPlanSettings{.Is75W = true, .Choke = TChoke::R24, .HighestVoltage = 1750, .BothWays = true};
    SaveSettings(record);
    EXPECT_TRUE(
        ReadIni().ends_with("Maximized=0\n[Plan]\nRating=75\nChoke=24\nHighestVoltage=1750\nBothWays=1\n"))
        << ReadIni();
    EXPECT_EQ(LoadSettings(Designed()).Record, record);

    WriteIni("[Plan]\nBothWays=1\nHighestVoltage=x\n");
    EXPECT_EQ(LoadSettings(Designed()).Record.Plan, (TPlanSettings{.BothWays = true}));
}

// A file written under a Russian locale, started once under an English one: the fractional values
// are read, shown and saved back, not replaced by the defaults.
TEST_F(SettingsWithoutWindow, RealsWrittenWithACommaSurviveARunWithThePoint) {
    WriteIni("[COMMON]\nNumRegs=2\n[REG1]\nRR_LEN=12,5\nRR_DIA=0,9\nRL_P=7,3\n"
             "[REG2]\nRR_LEN=3.25\nRR_DIA=1,5E-1\nRL_P=-0,5\n");
    SetDecimalSeparator('.');
    const TSettingsRecord loaded = LoadSettings(Designed()).Record;
    const auto expectValues = [](const TSettingsRecord& r) {
        ASSERT_EQ(r.Chain.Regs.size(), 2u);
        EXPECT_EQ(r.Chain.Regs[0].RR_LEN, 12.5);
        EXPECT_EQ(r.Chain.Regs[0].RR_DIA, 0.9);
        EXPECT_EQ(r.Chain.Regs[0].RL_P, 7.3);
        EXPECT_EQ(r.Chain.Regs[1].RR_LEN, 3.25);
        EXPECT_EQ(r.Chain.Regs[1].RR_DIA, 0.15);
        EXPECT_EQ(r.Chain.Regs[1].RL_P, -0.5);
    };
    expectValues(loaded);
    SaveSettings(loaded);
    // Written with the separator of the running locale.
    EXPECT_NE(ReadIni().find("[REG1]\nRR_LEN=12.5\nRR_DIA=0.9\nRL_P=7.3\n"), std::string::npos) << ReadIni();

    // And back under the comma.
    SetDecimalSeparator(',');
    expectValues(LoadSettings(Designed()).Record);
}

// An installed program: the shipped file beside the executable gives the starting values, and the
// save goes into the user's own file in folders it makes, starting from the shipped file's text; the
// shipped file stays as it was, and the next run reads the user's file.
TEST_F(SettingsWithoutWindow, TheUsersOwnFileStartsFromTheShippedOneWhichStaysUntouched) {
    const std::string shipped =
        "; shipped by the administrator\n[COMMON]\nU_RP=420\nNumRegs=2\n[REG2]\nRR=300\n"
        "[REG5]\nRR=555\n";
    WriteIni(shipped);
    const std::string own = folder_.File("config/raschet-dp/raschet-dp.ini");
    SetSettingsLocation({path_, own, true});
    TSettingsRecord record = LoadSettings(Designed()).Record;
    EXPECT_EQ(record.Chain.U_RP, 420);
    EXPECT_EQ(record.Chain.Regs.at(1).RR, 300);
    record.Chain.U_RP = 430;
    SaveSettings(record);
    EXPECT_EQ(ReadIni(), shipped);
    std::ifstream in(own, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved.rfind("; shipped by the administrator\n[COMMON]\nU_RP=430\nNumRegs=2\n", 0), 0u) << saved;
    EXPECT_NE(saved.find("[REG5]\nRR=555\n"), std::string::npos) << saved;
    EXPECT_EQ(QFileInfo(QString::fromStdString(folder_.File("config/raschet-dp"))).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());

    // The next run reads the user's file; its save changes only that file.
    SetSettingsLocation({own, own, true});
    TSettingsRecord next = LoadSettings(Designed()).Record;
    EXPECT_EQ(next.Chain.U_RP, 430);
    next.Chain.U_RP = 440;
    SaveSettings(next);
    EXPECT_EQ(ReadIni(), shipped);
    EXPECT_EQ(LoadSettings(Designed()).Record.Chain.U_RP, 440);
}

} // namespace
} // namespace dp::test
