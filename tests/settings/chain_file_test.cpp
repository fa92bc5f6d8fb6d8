// Chain files without a window: a chain saved and opened again bit for bit, under either decimal
// separator; the files that are no chain and what the user is told; what a save keeps of a file it
// replaces; the list of recent chain files in the settings.
#include "settings/app_settings.h"
#include "settings/chain_file.h"
#include "settings/recent_chains.h"
#include "tests/support/row_names.h"
#include "tests/support/scoped_separator.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace dp::test {
namespace {

using dp::test::PrintTo;
using ::testing::HasSubstr;

// Opens in binary with trunc so the file holds exactly these bytes and any earlier, longer content
// is gone; no error is reported if the stream cannot open.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Reads the whole file in binary so that line ends and zero bytes come back unchanged; a file that
// cannot be opened gives an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A chain whose every input is unlike the defaults, with reals that fifteen digits do not hold.
TChainInputs UnusualChain(int count) {
    TChainInputs c;
    // The smallest 32-bit int, written as a subtraction because the literal 2147483648 does not
    // fit an int, so -2147483648 would not be an int.
    c.U_RP = -2147483647 - 1;
    c.Is75W = true;
    c.Choke = TChoke::None;
    // Negative zero checks that the sign bit survives, denorm_min and max check the ends of the
    // range, and 0.1 + 0.2 needs more than fifteen significant digits to come back exactly.
    const double odd[] = {1.0 / 3.0,
                          -0.0,
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::max(),
                          0.1 + 0.2,
                          -1e-300,
                          123456789012345678.0,
                          5.5};
    for (int i = 0; i < count; ++i) {
        // Fields take their values from different index patterns so that neighbouring regenerators
        // differ. For i = 4: RR = -28, RR_ENT = true, RR_LEN = (0.1 + 0.2) / 5, RR_DIA = 5.5 and
        // RL_P = -0.0. For i = 0, RR is 0 and RR_ENT is false.
        c.Regs.push_back({.RR = i % 2 ? 2147483647 : -7 * i,
                          .RR_ENT = i % 3 != 0,
                          .RR_LEN = odd[i % 8] / (1 + i % 5),
                          .RR_DIA = odd[(i + 3) % 8],
                          .RL_P = odd[(i + 5) % 8]});
    }
    return c;
}

struct TRoundTripRow {
    const char* name;
    int count;
    char writtenWith; // the decimal separator of the program that saves
    char readWith;    // and of the one that opens
};

class ChainRoundTrip : public ::testing::TestWithParam<TRoundTripRow> {
protected:
    TempFolder folder_;
    // Built after folder_ because members are initialised in declaration order. The name has
    // non-ASCII letters and a space, so the path must pass through the file functions unaltered.
    const std::string path_ = folder_.File("линия 1.dpchain");
};

// Every input comes back bit for bit, also where fifteen digits would lose bits and where the program
// that opens the file writes the other decimal separator.
TEST_P(ChainRoundTrip, RestoresEveryInputBitForBit) {
    const TChainInputs chain = UnusualChain(GetParam().count);
    {
        // The scope ends before the read, so the writer's separator is restored before the
        // reader's is set.
        ScopedDecimalSeparator separator(GetParam().writtenWith);
        ASSERT_EQ(WriteChainFile(path_, chain), std::nullopt);
    }
    EXPECT_EQ(ReadText(path_).find("[FSize]"), std::string::npos) << "a chain file keeps no window";
    ScopedDecimalSeparator separator(GetParam().readWith);
    const TChainRead read = ReadChainFile(path_);
    ASSERT_EQ(read.Fault, TChainFault::None) << ChainFaultReason(read);
    EXPECT_EQ(read.Chain, chain);
    // The choices take every value.
    for (const TChoke choke : {TChoke::R6, TChoke::R16, TChoke::R24}) {
        TChainInputs other = chain;
        other.Choke = choke;
        other.Is75W = false;
        ASSERT_EQ(WriteChainFile(path_, other), std::nullopt);
        EXPECT_EQ(ReadChainFile(path_).Chain, other);
    }
}

// The 200 row reaches the limit that the TooMany row's message states. The two 17-regenerator rows
// cross the separators both ways.
INSTANTIATE_TEST_SUITE_P(Chains, ChainRoundTrip,
                         ::testing::Values(TRoundTripRow{"OneRegeneratorComma", 1, ',', ','},
                                           TRoundTripRow{"TwoHundredComma", 200, ',', ','},
                                           TRoundTripRow{"WrittenWithCommaReadWithPoint", 17, ',', '.'},
                                           TRoundTripRow{"WrittenWithPointReadWithComma", 17, '.', ','}),
                         RowNames());

TEST(ChainFileText, ValuesTheSettingsWriteAlikeLookAlike) {
    ScopedDecimalSeparator separator(',');
    TempFolder folder;
    const std::string path = folder.File("a.dpchain");
    TChainInputs chain;
    chain.Regs.resize(1);
    ASSERT_EQ(WriteChainFile(path, chain), std::nullopt);
    // Under the comma separator, fractional values are written with a comma and whole ones with
    // none, so a default chain of one regenerator has this exact text.
    EXPECT_EQ(ReadText(path), "[COMMON]\nU_RP=370\nNumRegs=1\nP_RP=150\nR_LRP=16\n[REG1]\nRR_ENT=1\nRR=256\n"
                              "RR_LEN=10\nRR_DIA=1,2\nRL_P=5,5\n");
}

// ---- Files that do not open ----

struct TBadFileRow {
    const char* name;
    // Makes the file at path (or not); returns false when the case cannot be made here.
    bool (*make)(const std::string& path);
    TChainFault fault;
    const char* reason; // a piece of the reason the user reads
};

bool MakeNothing(const std::string&) {
    return true;
}
bool MakeFolder(const std::string& path) {
    // A folder at the path makes the reader meet a directory instead of a file.
    return ::mkdir(path.c_str(), 0700) == 0;
}
bool MakeText(const std::string& path, const std::string& text) {
    WriteText(path, text);
    return true;
}

const TBadFileRow kBadFiles[] = {
    {"Missing", &MakeNothing, TChainFault::Missing, "файл не найден"},
    {"AFolder", &MakeFolder, TChainFault::Unreadable, "это папка, а не файл"},
    {"NotIni",
     [](const std::string& p) { return MakeText(p, std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0binary", 16)); },
     TChainFault::NotAChain, "это не файл цепочки"},
    {"PlainText", [](const std::string& p) { return MakeText(p, "U_RP=370\nNumRegs=2\n"); },
     TChainFault::NotAChain, "[COMMON]"},
    {"IniWithoutCount",
     [](const std::string& p) { return MakeText(p, "[COMMON]\nU_RP=370\n[REG1]\nRR=5\n"); },
     TChainFault::NotAChain, "NumRegs"},
    {"CountNotANumber", [](const std::string& p) { return MakeText(p, "[COMMON]\nNumRegs=много\n"); },
     TChainFault::NotAChain, "NumRegs"},
    {"NoRegenerator", [](const std::string& p) { return MakeText(p, "[COMMON]\nU_RP=370\nNumRegs=0\n"); },
     TChainFault::NoRegenerator, "нет ни одного регенератора"},
    {"ThreeHundredRegenerators",
     [](const std::string& p) { return MakeText(p, "[COMMON]\nU_RP=370\nNumRegs=300\n"); },
     TChainFault::TooMany, "в цепочке 300 регенераторов, а рассчитать можно не больше 200"},
    {"Utf16", [](const std::string& p) { return MakeText(p, std::string("\xFF\xFE[\0C\0", 6)); },
     TChainFault::Unreadable, "UTF-16"},
};

class BadChainFile : public ::testing::TestWithParam<TBadFileRow> {
protected:
    TempFolder folder_;
    const std::string path_ = folder_.File("bad.dpchain");
};

TEST_P(BadChainFile, IsNotOpenedAndTheMessageNamesTheFileAndTheReason) {
    ASSERT_TRUE(GetParam().make(path_));
    const TChainRead read = ReadChainFile(path_);
    EXPECT_EQ(read.Fault, GetParam().fault);
    // The message gets a different path from the one read, so the check shows that it quotes the
    // name it is given.
    const std::string message = ChainOpenMessage("/x/bad.dpchain", read);
    EXPECT_THAT(message, HasSubstr("Цепочка не открыта"));
    EXPECT_THAT(message, HasSubstr("\"/x/bad.dpchain\""));
    EXPECT_THAT(message, HasSubstr(GetParam().reason));
}

INSTANTIATE_TEST_SUITE_P(Files, BadChainFile, ::testing::ValuesIn(kBadFiles), RowNames());

TEST(BadChainFileRights, AFileTheUserMayNotReadIsNotOpened) {
    TempFolder folder;
    const std::string path = folder.File("secret.dpchain");
    WriteText(path, "[COMMON]\nNumRegs=1\n");
    // Mode 0 clears every permission bit. The read runs unprivileged because root ignores file
    // permission bits.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    const int code = RunUnprivileged([&] {
        const TChainRead read = ReadChainFile(path);
        return read.Fault == TChainFault::Unreadable &&
                       ChainFaultReason(read).find("нет прав на чтение") != std::string::npos
                   ? 0
                   : 1;
    });
    // A separate code for a failed privilege drop keeps a setup failure apart from the verdict,
    // which is 0 for a pass and 1 otherwise.
    ASSERT_NE(code, kCouldNotDropRoot);
    EXPECT_EQ(code, 0);
}

// A chain file is the settings without the window: a settings file opens as a chain, and keys it
// lacks take the values of a fresh start.
TEST(ChainFileKeys, ASettingsFileOpensAndMissingKeysTakeTheDefaults) {
    ScopedDecimalSeparator separator(',');
    // RL_P is written with a point while the separator is a comma and still reads as 7.25.
    // P_RP=75, instead of the default 150, sets Is75W, and [FSize] is ignored.
    const TChainRead read =
        ReadChainText("[COMMON]\nNumRegs=2\nP_RP=75\n[REG2]\nRL_P=7.25\n[FSize]\nWidth=5\nHeight=5\n");
    ASSERT_EQ(read.Fault, TChainFault::None);
    TChainInputs expected;
    expected.Regs.resize(2);
    expected.Is75W = true;
    expected.Regs[1].RL_P = 7.25;
    EXPECT_EQ(read.Chain, expected);
}

// ---- What a save keeps ----

TEST(ChainFileSave, KeepsTheOtherLinesOfAChainOrSettingsFileAndReplacesAnyOtherFileWhole) {
    ScopedDecimalSeparator separator(',');
    TempFolder folder;
    const std::string settings = folder.File("copy.ini");
    // The comment line, a [REG5] section beyond NumRegs and [FSize] are lines a chain write does
    // not own, so all three must survive.
    WriteText(settings, "; my line\n[COMMON]\nNumRegs=5\nU_RP=1\n[REG5]\nRR=55\n[FSize]\nWidth=900\n");
    TChainInputs chain;
    chain.Regs.resize(1);
    ASSERT_EQ(WriteChainFile(settings, chain), std::nullopt);
    const std::string kept = ReadText(settings);
    EXPECT_THAT(kept, HasSubstr("; my line\n"));
    EXPECT_THAT(kept, HasSubstr("[REG5]\nRR=55\n"));
    EXPECT_THAT(kept, HasSubstr("[FSize]\nWidth=900\n"));
    EXPECT_EQ(ReadChainFile(settings).Chain, chain);

    const std::string picture = folder.File("picture.dpchain");
    // The length 20 keeps the zero byte. Even though the text contains an INI-like section, the
    // file must be replaced whole.
    WriteText(picture, std::string("\xFF\xD8\xFF\xE0\0binary\n[x]\ny=1\n", 20));
    ASSERT_EQ(WriteChainFile(picture, chain), std::nullopt);
    // rfind with position 0 tests only whether the text starts with [COMMON].
    EXPECT_EQ(ReadText(picture).rfind("[COMMON]\n", 0), 0u) << ReadText(picture);
}

TEST(ChainFileSave, AFailedSaveSaysWhyAndLeavesTheFile) {
    TempFolder folder;
    const std::string path = folder.File("locked.dpchain");
    WriteText(path, "[COMMON]\nNumRegs=1\n");
    // Read-only mode 0444 makes the save fail, and the file must keep its old text byte for byte.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    TChainInputs chain;
    chain.Regs.resize(3);
    const std::optional<TSaveFailure> failure = WriteChainFile(path, chain);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(ReadText(path), "[COMMON]\nNumRegs=1\n");
    const std::string message = ChainSaveMessage("locked.dpchain", *failure);
    // The parts of the save message are separated by carriage returns.
    EXPECT_THAT(message, HasSubstr("Цепочка не сохранена в файл:\r\"locked.dpchain\"\rПричина: "));
    EXPECT_THAT(message, HasSubstr("нет прав на запись"));

    // The parent folders do not exist, which gives a different reason from a missing permission.
    const std::optional<TSaveFailure> nowhere = WriteChainFile(folder.File("no/such/folder.dpchain"), chain);
    ASSERT_TRUE(nowhere.has_value());
    EXPECT_THAT(ChainSaveMessage("folder.dpchain", *nowhere), HasSubstr("папка не существует"));
}

// ---- The list of recent chain files ----

TEST(RecentChains, TheLatestComesFirstOnceAndTheListKeepsEight) {
    std::vector<std::string> list;
    // After ten additions only the eight newest are kept, newest first; /c/1 and /c/2 have dropped
    // off.
    for (int i = 1; i <= 10; ++i) list = WithRecentChain(list, "/c/" + std::to_string(i));
    EXPECT_THAT(list,
                ::testing::ElementsAre("/c/10", "/c/9", "/c/8", "/c/7", "/c/6", "/c/5", "/c/4", "/c/3"));
    // Adding a name already in the list moves it to the front without a duplicate, so the list
    // stays at eight.
    list = WithRecentChain(list, "/c/5");
    EXPECT_THAT(list,
                ::testing::ElementsAre("/c/5", "/c/10", "/c/9", "/c/8", "/c/7", "/c/6", "/c/4", "/c/3"));
    // A name the settings file could not give back is not kept.
    EXPECT_EQ(WithRecentChain(list, "/c/two\nlines"), list);
    // One character over kMaxValueLength, counting the slash, so the name is refused and the list
    // is returned unchanged.
    EXPECT_EQ(WithRecentChain(list, "/" + std::string(kMaxValueLength, 'a')), list);
    // Removing a listed name shortens the list by one, from 8 to 7.
    EXPECT_EQ(WithoutRecentChain(list, "/c/10").size(), 7u);
}

TEST(RecentChains, AreKeptInASectionOfTheirOwnAndReadBack) {
    TSettingsRecord record;
    record.Chain.Regs.resize(1);
    // With RecentChains unset, no list section is written, so [FSize] stays last.
    EXPECT_EQ(SettingsToWrite(record).back().section, "FSize") << "no list, no section";
    record.RecentChains = std::vector<std::string>{"/home/u/линия 1.dpchain", " blanks at the ends "};
    const std::vector<TSetting> written = SettingsToWrite(record);
    ASSERT_GE(written.size(), 8u);
    // The list is written as its last eight settings, one place per File key, whatever the list's
    // length.
    const std::vector<TSetting> list(written.end() - 8, written.end());
    EXPECT_EQ(list[0], (TSetting{"RecentChains", "File1", "/home/u/линия 1.dpchain"}));
    EXPECT_EQ(list[1], (TSetting{"RecentChains", "File2", " blanks at the ends "}));
    EXPECT_EQ(list[7], (TSetting{"RecentChains", "File8", ""})) << "an emptied place forgets its old name";
    EXPECT_TRUE(SettingsToWrite(record, false).size() < written.size()) << "a chain file has no list";

    // The old File1 and File2 entries are there so the read-back shows that the new writes replace
    // them.
    TProfileWriter writer = TProfileWriter::FromText("[RecentChains]\nFile1=/old/one\nFile2=/old/two\n");
    for (const TSetting& s : written) writer.WriteString(s.section, s.key, s.value);
    TSettingsRecord back;
    ASSERT_TRUE(ReadKeys(TProfileReader::FromText(writer.Text()), back, true));
    EXPECT_EQ(back.RecentChains, record.RecentChains);

    TSettingsRecord none;
    ASSERT_TRUE(ReadKeys(TProfileReader::FromText("[COMMON]\nNumRegs=1\n"), none, true));
    // A missing section reads as nullopt, which is distinct from an empty list.
    EXPECT_EQ(none.RecentChains, std::nullopt);
    TSettingsRecord repeated;
    // Gaps in the File numbering are allowed, the empty File6 is skipped, and the repeated /a is
    // kept once, giving /a then /b.
    ASSERT_TRUE(ReadKeys(TProfileReader::FromText("[RecentChains]\nFile3=/a\nFile5=/a\nFile6=\nFile8=/b\n"),
                         repeated, true));
    EXPECT_EQ(repeated.RecentChains, (std::vector<std::string>{"/a", "/b"}));
}

} // namespace
} // namespace dp::test
