/*
 * Tests the INI-style settings reader and writer against real files in a fresh per-test folder.
 * Table-driven suites feed byte strings through TProfileReader and TProfileWriter, in both
 * file-backed and FromText in-memory forms. They compare the value, status, errno and resulting
 * bytes with each row's expectation. Path and failure tests set up folders, FIFOs, links,
 * unreadable or oversize files, read-only folders and a file size limit, then run the call through
 * RunUnprivileged so that permission bits apply even when the suite runs as root. Writer tests
 * also require that the folder holds only a.ini afterwards, so no temporary file is left behind.
 */
#include "settings/profile/profile.h"
#include "tests/support/row_names.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dp {
namespace {

using dp::test::PrintTo;

namespace fs = std::filesystem;
using namespace std::string_literals;

// Returns the file's raw bytes, NULs and CRs included; a file that cannot be opened yields an
// empty string, because the stream iterator is at its end from the start.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates or truncates the file and writes the bytes unchanged. ASSERT_TRUE inside a void helper
// returns only from this helper, so the calling test goes on after a failed write.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

// Each test gets its own folder, readable by every user so that an unprivileged child can use it.
// One key read from a file, and one key written into it, as the settings and chain files do: the
// file loaded whole, and replaced whole.
std::string ReadKey(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& def, TProfileStatus* status = nullptr) {
    // A temporary reader loads the file for this single lookup; status, when given, receives the
    // outcome of that lookup.
    return TProfileReader(file).GetString(section, key, def, status);
}

bool WriteKey(const std::string& file, const std::string& section, const std::string& key,
              const std::string& value) {
    TProfileWriter writer(file);
    // The && short-circuits, so Commit runs only after WriteString accepted the section, key and
    // value; a refused name or value never reaches the file.
    return writer.WriteString(section, key, value) && writer.Commit();
}

class TempDir : public test::TempFolder {
public:
    TempDir() { ::chmod(Path().c_str(), 0755); }
    // Sorted entry names let tests compare against exactly {"a.ini"}, which catches a leftover
    // temporary file; fs::directory_iterator throws if the folder cannot be listed.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(Path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

using test::RunUnprivileged;

// ---- Reading -------------------------------------------------------------------------------

struct ReadCase {
    const char* name;
    std::string text;
    std::string section;
    std::string key;
    // Chooses between value and the default "DEF", and between the Found and Missing statuses, in
    // the test body.
    bool found;
    std::string value; // when found
};

std::string Repeat(char c, std::size_t n) {
    return std::string(n, c);
}

std::vector<ReadCase> ReadCases() {
    // x3000 is longer than kMaxValueLength so its rows check the cut, longJunk is a line far
    // longer than any kept value, and longName is exactly kMaxNameLength, so one more 'n' makes it
    // overlong.
    const std::string x3000 = Repeat('x', 3000);
    const std::string longJunk = Repeat('j', 100000);
    const std::string longName = Repeat('n', kMaxNameLength);
    // The rows fix the read rules. The first matching section and the first matching key inside it
    // win, and names compare without case. Blanks at both ends are trimmed, and one matching pair
    // of outer quotes is stripped. CR, LF and CRLF all end a line. Example: "k==x=y" splits at the
    // first '=' and gives "=x=y". The UTF-8 mark counts only as the first three bytes of the text;
    // two of its bytes are plain text and spoil the header "[A]".
    return {
        {"Plain", "[COMMON]\nU_RP=370\n", "COMMON", "U_RP", true, "370"},
        {"SectionAndKeyIgnoreCase", "[common]\nu_rp=1\n", "COMMON", "U_RP", true, "1"},
        {"BlanksAroundNamesAndValue", " \t[ COMMON ] \t\n \tU_RP \t= \t 370 \t\n", "COMMON", "U_RP", true,
         "370"},
        {"InnerBlanksKept", "[my sec]\nmy key = a  b \n", "MY SEC", "My Key", true, "a  b"},
        {"DoubleQuotesRemoved", "[A]\nk=\" x \"\n", "A", "k", true, " x "},
        {"SingleQuotesRemoved", "[A]\nk= 'x' \n", "A", "k", true, "x"},
        {"MismatchedQuotesKept", "[A]\nk=\"x'\n", "A", "k", true, "\"x'"},
        {"LoneQuoteKept", "[A]\nk=\"\n", "A", "k", true, "\""},
        {"EmptyQuotes", "[A]\nk=\"\"\n", "A", "k", true, ""},
        {"QuotesInsideKept", "[A]\nk=a\"b\"\n", "A", "k", true, "a\"b\""},
        {"EmptyValueIsFound", "[A]\nk=\n", "A", "k", true, ""},
        {"BlankValueIsFound", "[A]\nk=  \t\n", "A", "k", true, ""},
        {"SplitAtFirstEquals", "[A]\nk==x=y\n", "A", "k", true, "=x=y"},
        {"CommentSkipped", "[A]\n;k=1\nk=2\n", "A", "k", true, "2"},
        {"IndentedComment", "[A]\n \t; k=1\n", "A", "k", false, ""},
        {"SemicolonInValueKept", "[A]\nk=1 ; note\n", "A", "k", true, "1 ; note"},
        {"FirstDuplicateKeyWins", "[A]\nk=1\nK=2\n", "A", "k", true, "1"},
        {"FirstDuplicateSectionWins", "[A]\nk=1\n[a]\nk=2\n", "A", "k", true, "1"},
        {"LaterDuplicateSectionNotRead", "[A]\nx=1\n[B]\n[A]\nk=2\n", "A", "k", false, ""},
        {"MissingSection", "[A]\nk=1\n", "B", "k", false, ""},
        {"MissingKey", "[A]\nk=1\n[B]\nj=2\n", "A", "j", false, ""},
        {"KeyBeforeAnySectionIgnored", "k=1\n[A]\n", "A", "k", false, ""},
        {"KeyOfNextSectionNotSeen", "[A]\n[B]\nk=1\n", "A", "k", false, ""},
        {"CrLf", "[A]\r\nk=1\r\nj=2\r\n", "A", "k", true, "1"},
        {"LoneCr", "[A]\rk=1\rj=2", "A", "j", true, "2"},
        {"MixedEndings", "[A]\r\nk=1\rj=2\nm=3", "A", "m", true, "3"},
        {"NoFinalLineBreak", "[A]\nk=1", "A", "k", true, "1"},
        {"LineWithoutEqualsIgnored", "[A]\njunk\nk=1\n", "A", "k", true, "1"},
        {"KeyWithoutEqualsMissing", "[A]\nk\n", "A", "k", false, ""},
        {"BracketMissingNamesSection", "[A]\nk=1\n[B \nk=2\n", "B", "k", true, "2"},
        {"BracketMissingEndsPreviousSection", "[A]\n[B\nk=2\n", "A", "k", false, ""},
        {"TextAfterBracketIgnored", "[A] tail ]\nk=1", "A", "k", true, "1"},
        {"EmptyText", "", "A", "k", false, ""},
        {"BinaryValueKept", "[A]\n\x01\xfe\0=\x02\n k = v\0w\xff \n"s, "A", "k", true, "v\0w\xff"s},
        {"NulInSectionName", "[A\0B]\nk=1\n"s, "A", "k", false, ""},
        {"ValueCutAt2047", "[A]\nk=" + x3000 + "\n", "A", "k", true, Repeat('x', kMaxValueLength)},
        {"QuotedValueCutAt2047", "[A]\nk=\"" + x3000 + "\"\n", "A", "k", true, Repeat('x', kMaxValueLength)},
        {"ValueOf2047Whole", "[A]\nk='" + Repeat('y', 2047) + "'", "A", "k", true, Repeat('y', 2047)},
        {"LongLineBeforeKey", "[A]\n" + longJunk + "\nk=1\n", "A", "k", true, "1"},
        {"LongBlanksBeforeHeader", Repeat(' ', 100000) + "[A]" + Repeat('\t', 100000) + "\nk=1", "A", "k",
         true, "1"},
        {"LongBlanksAroundValue", "[A]\nk=" + Repeat(' ', 100000) + "v" + Repeat(' ', 100000), "A", "k", true,
         "v"},
        {"LongestName", "[" + longName + "]\n" + longName + "=1\n", longName, longName, true, "1"},
        {"OverlongNameNotMatched", "[" + longName + "n]\nk=1\n", longName, "k", false, ""},
        {"EmptyNameNotMatched", "[]\n=1\n", "A", "k", false, ""},
        {"Utf8MarkSkipped", "\xEF\xBB\xBF[COMMON]\r\nU_RP=1\r\n", "COMMON", "U_RP", true, "1"},
        {"Utf8MarkBeforeKeyLine", "\xEF\xBB\xBFk=1\n[A]\n", "A", "k", false, ""},
        {"Utf8MarkOnlyAtTheStart", "[A]\n\xEF\xBB\xBFk=1\n", "A", "k", false, ""},
        {"HalfAMarkIsText", "\xEF\xBB[A]\nk=1\n", "A", "k", false, ""},
        {"MarkAlone", "\xEF\xBB\xBF", "A", "k", false, ""},
    };
}

class ReadTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTable, GivesTheFirstKeyOfTheFirstSection) {
    const ReadCase& c = GetParam();
    TempDir dir;
    const std::string file = dir.File("a.ini");
    WriteBytes(file, c.text);
    // For a row that is not found, the lookup must hand back the caller's default unchanged.
    const std::string expected = c.found ? c.value : "DEF";
    const TProfileStatus expectedStatus = c.found ? TProfileStatus::Found : TProfileStatus::Missing;

    const TProfileReader reader(file);
    // LoadStatus is Found for every row, including empty or binary text, because the file exists
    // and loads; only the lookup itself yields Found or Missing.
    EXPECT_EQ(reader.LoadStatus(), TProfileStatus::Found);
    // The status starts as ReadError, so a GetString that never sets it fails the check.
    TProfileStatus status = TProfileStatus::ReadError;
    EXPECT_EQ(reader.GetString(c.section, c.key, "DEF", &status), expected);
    EXPECT_EQ(status, expectedStatus);
}

INSTANTIATE_TEST_SUITE_P(Profile, ReadTable, ::testing::ValuesIn(ReadCases()), dp::test::RowNames());

// What stands at the settings path decides the outcome of a read: nothing there (or no folder) is no
// file, not an error; a file behind a link is read; anything else that is there but cannot be read as
// a regular file is a read error with its reason, and never blocks (a FIFO without a writer).
struct PathCase {
    const char* name;
    // Puts something at file (in the test's folder); nothing for a file that is not there.
    void (*make)(const std::string& folder, const std::string& file);
    TProfileStatus status;
    int error; // errno of a read error, else 0
    // Expected from both the one-shot ReadKey and the kept reader; it is "DEF" whenever the key
    // cannot be read.
    std::string value;
};

// A readable settings file of one key in the folder, for the rows that need one.
std::string WriteReal(const std::string& folder) {
    // Puts real.ini next to the target; the 0644 chmod lets the unprivileged child read it
    // whatever the umask is.
    const std::string real = folder + "/real.ini";
    WriteBytes(real, "[A]\nk=1\n");
    ::chmod(real.c_str(), 0644);
    return real;
}

std::vector<PathCase> PathCases() {
    // A null make in the NoFolder row sends the test to "no/such/a.ini", whose parent folders
    // never exist. The Fifo row expects EINVAL, and the read must return without blocking, since
    // no writer ever opens the FIFO.
    return {
        {"Nothing", [](const std::string&, const std::string&) {}, TProfileStatus::Missing, 0, "DEF"},
        {"NoFolder", nullptr, TProfileStatus::Missing, 0, "DEF"},
        {"File",
         [](const std::string& folder, const std::string& file) {
             ::rename(WriteReal(folder).c_str(), file.c_str());
         },
         TProfileStatus::Found, 0, "1"},
        {"Folder", [](const std::string&, const std::string& file) { ::mkdir(file.c_str(), 0755); },
         TProfileStatus::ReadError, EISDIR, "DEF"},
        {"Fifo", [](const std::string&, const std::string& file) { ::mkfifo(file.c_str(), 0644); },
         TProfileStatus::ReadError, EINVAL, "DEF"},
        {"Unreadable",
         [](const std::string&, const std::string& file) {
             // WriteBytes creates the file under the test's umask; the chmod below then sets the
             // bits this row needs.
             WriteBytes(file, "[A]\nk=1\n");
             // The read runs as another user under root; anyone else loses the read permission.
             ::chmod(file.c_str(), ::geteuid() == 0 ? 0600 : 0200);
         },
         TProfileStatus::ReadError, EACCES, "DEF"},
        {"TooLarge",
         [](const std::string&, const std::string& file) {
             // truncate extends the file with zero bytes to one past kMaxFileSize; the reader must
             // refuse it by size with EFBIG.
             WriteBytes(file, "[A]\nk=1\n");
             ::truncate(file.c_str(), static_cast<off_t>(kMaxFileSize) + 1);
             ::chmod(file.c_str(), 0644);
         },
         TProfileStatus::ReadError, EFBIG, "DEF"},
        {"LinkToFile",
         [](const std::string& folder, const std::string& file) {
             // The relative link target "real.ini" resolves against the link's own folder, so the
             // link works whatever the working directory is.
             WriteReal(folder);
             ::symlink("real.ini", file.c_str());
         },
         TProfileStatus::Found, 0, "1"},
        {"DanglingLink",
         [](const std::string&, const std::string& file) { ::symlink("none.ini", file.c_str()); },
         TProfileStatus::Missing, 0, "DEF"},
        {"LinkToFolder",
         [](const std::string& folder, const std::string& file) {
             ::mkdir((folder + "/sub").c_str(), 0755);
             ::symlink("sub", file.c_str());
         },
         TProfileStatus::ReadError, EISDIR, "DEF"},
    };
}

class PathTable : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathTable, DecidesTheOutcomeOfARead) {
    const PathCase& c = GetParam();
    TempDir dir;
    // The file name stays a.ini in the test's folder for every row that makes something.
    const std::string file = c.make ? dir.File("a.ini") : dir.File("no/such/a.ini");
    if (c.make) c.make(dir.Path(), file);
    // Read as an ordinary user would: root reads every file whatever its permission bits.
    const int code = RunUnprivileged([&] {
        // Each path is read twice, once through ReadKey and once through a kept reader, so the
        // per-call status and LoadStatus must agree with each other and with the row.
        TProfileStatus status = TProfileStatus::ReadError;
        const std::string value = ReadKey(file, "A", "k", "DEF", &status);
        const TProfileReader reader(file);
        TProfileStatus again = TProfileStatus::ReadError;
        const std::string fromReader = reader.GetString("A", "k", "DEF", &again);
        // The child's exit code tells which check failed; the message at the EXPECT spells out the
        // meaning of 1, 2 and 3.
        if (value != c.value || fromReader != c.value) return 1;
        if (status != c.status || again != c.status || reader.LoadStatus() != c.status) return 2;
        return reader.ErrorNumber() == c.error ? 0 : 3;
    });
    EXPECT_EQ(code, 0) << "1: the value, 2: the status, 3: the reason of the read error";
}

INSTANTIATE_TEST_SUITE_P(Profile, PathTable, ::testing::ValuesIn(PathCases()), dp::test::RowNames());

// A UTF-16 file is not read, and so never written into: it would end as a file of two encodings.
TEST(ProfileRead, Utf16FileIsReadErrorAndNeverWritten) {
    // Covers both byte orders: FF FE is followed by little-endian units and FE FF by big-endian
    // ones.
    for (const std::string& mark : {"\xFF\xFE"s, "\xFE\xFF"s}) {
        TempDir dir;
        const std::string file = dir.File("a.ini");
        std::string text = mark;
        // The s suffix makes this a std::string, so the loop covers the 18 visible characters and
        // no terminating NUL. Each character becomes two bytes, giving a 38-byte file with the
        // mark.
        for (char c : "[COMMON]\r\nU_RP=1\r\n"s)
            text += mark[0] == '\xFF' ? std::string{c, '\0'} : std::string{'\0', c};
        WriteBytes(file, text);
        TProfileStatus status = TProfileStatus::Found;
        // The default comes back and the status is ReadError rather than Missing, so a caller can
        // tell an unreadable encoding from an absent key.
        EXPECT_EQ(ReadKey(file, "COMMON", "U_RP", "DEF", &status), "DEF");
        EXPECT_EQ(status, TProfileStatus::ReadError);
        EXPECT_EQ(TProfileReader(file).LoadStatus(), TProfileStatus::ReadError);
        // FromText applies the same encoding check to text that has no file, so the check does not
        // depend on how the bytes arrive.
        EXPECT_EQ(TProfileReader::FromText(text).LoadStatus(), TProfileStatus::ReadError);
        EXPECT_EQ(TProfileReader(file).ErrorNumber(), EILSEQ);

        // Both the one-shot and the batch writer must refuse, and the bytes and the folder listing
        // must stay exactly as they were.
        EXPECT_FALSE(WriteKey(file, "COMMON", "U_RP", "2"));
        TProfileWriter writer(file);
        EXPECT_FALSE(writer.WriteString("COMMON", "U_RP", "2"));
        EXPECT_FALSE(writer.Commit());
        EXPECT_EQ(ReadBytes(file), text);
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.ini"});
    }
}

TEST(ProfileRead, ImpossibleNamesAreMissing) {
    // "[ A]" and " k =2" trim to A and k, so the lookup at the end gives "2". The later "[A]]"
    // also names A, but as a duplicate section it is never read.
    const TProfileReader reader = TProfileReader::FromText("[]\n=1\n[ A]\n k =2\n[A]]\nk=3\n");
    // Each name carries a blank, bracket, '=', line break or nothing, which no trimmed name in a
    // file can equal, so every lookup reports Missing instead of matching something near it.
    for (const auto& [section, key] : std::vector<std::pair<std::string, std::string>>{
             {"", "k"}, {"A", ""}, {" A", "k"}, {"A", " k"}, {"A]", "k"}, {"A", "k="}, {"A\n", "k"}}) {
        TProfileStatus status = TProfileStatus::Found;
        EXPECT_EQ(reader.GetString(section, key, "DEF", &status), "DEF") << section << "/" << key;
        EXPECT_EQ(status, TProfileStatus::Missing);
    }
    EXPECT_EQ(reader.GetString("A", "k", "DEF"), "2");
}

TEST(ProfileRead, ReaderAnswersManyKeysOfOneFile) {
    // A comment line comes first, then 200 CRLF sections each followed by a blank line, then a
    // last line with no break, so lookups must work at both ends of a long text.
    std::string text = "; settings\n[COMMON]\nU_RP=400\nNumRegs=200\n";
    for (int n = 1; n <= 200; ++n)
        text += "[REG" + std::to_string(n) + "]\r\nRR=" + std::to_string(n) + "\r\nRL_P=5,5\r\n\r\n";
    text += "[FSize]\nWidth=834";
    TempDir dir;
    const std::string file = dir.File("a.ini");
    WriteBytes(file, text);
    const TProfileReader reader(file);
    EXPECT_EQ(reader.GetString("COMMON", "NumRegs", ""), "200");
    EXPECT_EQ(reader.GetString("FSize", "Width", ""), "834");
    for (int n = 1; n <= 200; ++n) {
        const std::string section = "REG" + std::to_string(n);
        EXPECT_EQ(reader.GetString(section, "RR", ""), std::to_string(n));
        // RR_LEN exists in no section, so every one of these lookups falls back to "none".
        EXPECT_EQ(reader.GetString(section, "RR_LEN", "none"), "none");
    }
}

// ---- Writing -------------------------------------------------------------------------------

struct WriteCase {
    const char* name;
    std::string before;
    std::string section;
    std::string key;
    std::string value;
    std::string after;
};

std::vector<WriteCase> WriteCases() {
    // Replacing rewrites only the value after '=', and keeps the key's spelling, its indent and
    // the line ending; old quotes and trailing blanks go, as in "  k = 1 " becoming "  k = 5". A
    // new key goes right after the last key line of the first matching section, ahead of blank
    // lines, comments and junk. A new section is appended at the end, and a line break is added
    // first if the last line lacks one. Values with blanks at an end or with matching outer quotes
    // get wrapped in double quotes, so a read strips exactly that pair again.
    return {
        {"ReplaceValueOnly", "; top\n[A]\n  k = 1 \nj=2\n", "A", "k", "5", "; top\n[A]\n  k = 5\nj=2\n"},
        {"ReplaceKeepsSpelling", "[a]\nK=1\n", "A", "k", "2", "[a]\nK=2\n"},
        {"ReplaceFirstDuplicate", "[A]\nk=1\nk=2\n[A]\nk=3\n", "A", "k", "9", "[A]\nk=9\nk=2\n[A]\nk=3\n"},
        {"ReplaceEmptyValue", "[A]\nk=\n", "A", "k", "9", "[A]\nk=9\n"},
        {"ReplaceWithEmpty", "[A]\nk=1\n", "A", "k", "", "[A]\nk=\n"},
        {"ReplaceQuotedValue", "[A]\nk=\"1\"\n", "A", "k", "9", "[A]\nk=9\n"},
        {"ReplaceLastLineWithoutBreak", "[A]\nk=1", "A", "k", "22", "[A]\nk=22"},
        {"ReplaceKeepsCrLf", "[A]\r\nk=1\r\nj=2\r\n", "A", "k", "9", "[A]\r\nk=9\r\nj=2\r\n"},
        {"ReplaceKeepsLoneCr", "[A]\rk=1\r\n", "A", "k", "9", "[A]\rk=9\r\n"},
        {"AddKeyInMiddleSection", "[A]\nx=1\n\n; about B\n[B]\ny=2\n", "A", "k", "9",
         "[A]\nx=1\nk=9\n\n; about B\n[B]\ny=2\n"},
        {"AddKeyToEmptySection", "[A]\n\n[B]\n", "A", "k", "9", "[A]\nk=9\n\n[B]\n"},
        {"AddKeyAfterLastKeyLine", "[A]\nx=1\njunk\n;c\n[B]", "A", "k", "9", "[A]\nx=1\nk=9\njunk\n;c\n[B]"},
        {"AddKeyToFirstOfDuplicates", "[A]\nx=1\n[A]\nk=1\n", "A", "k", "9", "[A]\nx=1\nk=9\n[A]\nk=1\n"},
        {"AddKeyAfterLastLineWithoutBreak", "[A]\nx=1", "A", "k", "9", "[A]\nx=1\nk=9\n"},
        {"AddKeyAfterHeaderWithoutBreak", "[A]", "A", "k", "9", "[A]\nk=9\n"},
        {"AddKeyToSectionMissingBracket", "[A\nx=1\n[B]\n", "A", "k", "9", "[A\nx=1\nk=9\n[B]\n"},
        {"AddKeyCrLf", "[A]\r\nx=1\r\n\r\n[B]\r\n", "A", "k", "9", "[A]\r\nx=1\r\nk=9\r\n\r\n[B]\r\n"},
        {"AddSectionAtEnd", "[B]\ny=2\n\n", "A", "k", "9", "[B]\ny=2\n\n[A]\nk=9\n"},
        {"AddSectionWithoutTrailingBreak", "[B]\ny=2", "A", "k", "9", "[B]\ny=2\n[A]\nk=9\n"},
        {"AddSectionCrLfWithoutTrailingBreak", "[B]\r\ny=2", "A", "k", "9", "[B]\r\ny=2\r\n[A]\r\nk=9\r\n"},
        {"AddSectionLoneCr", "[B]\ry=2\r", "A", "k", "9", "[B]\ry=2\r[A]\rk=9\r"},
        {"MostlyLoneCrButSomeLfUsesLf", "[A]\rx=1\n\n[B]\r\r", "A", "k", "9", "[A]\rx=1\nk=9\n\n[B]\r\r"},
        {"AddSectionMostlyLf", "[B]\r\ny=1\nz=2\n", "A", "k", "9", "[B]\r\ny=1\nz=2\n[A]\nk=9\n"},
        {"ValueWithEndBlanksQuoted", "[A]\nk = 1\n", "A", "k", " y\t", "[A]\nk = \" y\t\"\n"},
        {"QuotedValueQuotedAgain", "[A]\n", "A", "k", "'q'", "[A]\nk=\"'q'\"\n"},
        {"DoubleQuotedValueQuotedAgain", "[A]\n", "A", "k", "\"q\"", "[A]\nk=\"\"q\"\"\n"},
        {"InnerBlanksAndLoneQuoteNotQuoted", "[A]\n", "A", "k", "a b\"", "[A]\nk=a b\"\n"},
        {"AddSectionToEmptyFile", "", "A", "k", "9", "[A]\nk=9\n"},
        {"AddSectionAfterOnlyComments", "; c\n", "A", "k", "9", "; c\n[A]\nk=9\n"},
        {"KeepsBinaryAndUnknownLines", "\x01\0\xff\n[Z]\nq\0=\xfe\n[A]\nk=1\n"s, "A", "k", "2",
         "\x01\0\xff\n[Z]\nq\0=\xfe\n[A]\nk=2\n"s},
        {"Utf8MarkKeptOnReplace", "\xEF\xBB\xBF[COMMON]\nU_RP=1\n", "COMMON", "U_RP", "2",
         "\xEF\xBB\xBF[COMMON]\nU_RP=2\n"},
        {"Utf8MarkedSectionGetsTheNewKey", "\xEF\xBB\xBF[COMMON]\nU_RP=1\n", "COMMON", "NumRegs", "3",
         "\xEF\xBB\xBF[COMMON]\nU_RP=1\nNumRegs=3\n"},
        {"Utf8MarkAloneGetsSectionRightAfterIt", "\xEF\xBB\xBF", "A", "k", "1", "\xEF\xBB\xBF[A]\nk=1\n"},
        {"NewKeyNotInLaterDuplicateSection", "[A]\n[B]\n[A]\nk=1\n", "a", "K", "2",
         "[A]\nK=2\n[B]\n[A]\nk=1\n"},
    };
}

class WriteTable : public ::testing::TestWithParam<WriteCase> {};

// After the file write, the test checks the exact bytes and the read-back value, then confirms
// that the in-memory FromText writer produces the same text, so file and memory edits stay
// identical.
TEST_P(WriteTable, ChangesOnlyTheKeysLine) {
    const WriteCase& c = GetParam();
    TempDir dir;
    const std::string file = dir.File("a.ini");
    WriteBytes(file, c.before);
    ASSERT_TRUE(WriteKey(file, c.section, c.key, c.value));
    EXPECT_EQ(ReadBytes(file), c.after);
    EXPECT_EQ(ReadKey(file, c.section, c.key, "DEF"), c.value);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.ini"}) << "no temporary file stays behind";

    TProfileWriter inMemory = TProfileWriter::FromText(c.before);
    ASSERT_TRUE(inMemory.WriteString(c.section, c.key, c.value));
    EXPECT_EQ(inMemory.Text(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Profile, WriteTable, ::testing::ValuesIn(WriteCases()), dp::test::RowNames());

TEST(ProfileWrite, CreatesMissingFileWithDefaultPermissions) {
    TempDir dir;
    const std::string file = dir.File("a.ini");
    // A fixed umask of 022 makes the expected 0644 independent of the process umask; the old mask
    // is restored right after so later tests keep theirs.
    const mode_t old = ::umask(022);
    EXPECT_TRUE(WriteKey(file, "COMMON", "U_RP", "370"));
    ::umask(old);
    EXPECT_EQ(ReadBytes(file), "[COMMON]\nU_RP=370\n");
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid and
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(ProfileWrite, KeepsPermissionBits) {
    TempDir dir;
    const std::string file = dir.File("a.ini");
    WriteBytes(file, "[A]\nk=1\n");
    // 0640 differs from the 0644 a new file gets under umask 022, so the check shows that the bits
    // were carried over to the rewritten file.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(WriteKey(file, "A", "k", "2"));
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(ProfileWrite, WritesThroughSymlinkKeepingIt) {
    TempDir dir;
    const std::string real = dir.File("real.ini");
    const std::string link = dir.File("a.ini");
    WriteBytes(real, "[A]\nk=1\n");
    ASSERT_EQ(::symlink("real.ini", link.c_str()), 0);
    ASSERT_TRUE(WriteKey(link, "A", "k", "2"));
    struct stat st;
    // lstat looks at the link itself: a.ini must still be a symlink and not a regular file put in
    // its place, while the new bytes land in real.ini.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadBytes(real), "[A]\nk=2\n");
}

TEST(ProfileWrite, ImpossibleNamesAndValuesAreRefusedAndFileKept) {
    TempDir dir;
    const std::string file = dir.File("a.ini");
    const std::string before = "[A]\nk=1\n";
    WriteBytes(file, before);
    struct Bad {
        std::string section, key, value;
    };
    // Refused inputs: empty names, names with blanks at an end, brackets, '=', a leading ';' or
    // '[', a line break or CR, a NUL in the value, and a name one longer than kMaxNameLength.
    // Without the s suffix, "1\0" would stop at the NUL and lose the case.
    for (const Bad& b : std::vector<Bad>{{"", "k", "1"},
                                         {"A", "", "1"},
                                         {"A]", "k", "1"},
                                         {" A", "k", "1"},
                                         {"A\t", "k", "1"},
                                         {"A\nB", "k", "1"},
                                         {"A", "k=", "1"},
                                         {"A", ";k", "1"},
                                         {"A", "[k", "1"},
                                         {"A", "k ", "1"},
                                         {"A", "k", "1\n2"},
                                         {"A", "k", "1\r"},
                                         {"A", "k", "1\0"s},
                                         {std::string(kMaxNameLength + 1, 'n'), "k", "1"}}) {
        EXPECT_FALSE(WriteKey(file, b.section, b.key, b.value)) << b.section << "/" << b.key;
    }
    EXPECT_EQ(ReadBytes(file), before);
}

TEST(ProfileWrite, FolderInPlaceOfFileIsRefused) {
    TempDir dir;
    const std::string file = dir.File("a.ini");
    // A folder in place of the file makes loading fail, so the writer must refuse every step and
    // leave the folder in place.
    ASSERT_EQ(::mkdir(file.c_str(), 0755), 0);
    EXPECT_FALSE(WriteKey(file, "A", "k", "1"));
    TProfileWriter writer(file);
    EXPECT_EQ(writer.LoadStatus(), TProfileStatus::ReadError);
    EXPECT_FALSE(writer.WriteString("A", "k", "1"));
    EXPECT_FALSE(writer.Commit());
    EXPECT_TRUE(fs::is_directory(file));
}

// Failures of the file system: the old file stays byte for byte and no temporary file is left.
class ProfileWriteFailure : public ::testing::Test {
protected:
    void SetUp() override {
        WriteBytes(file_, before_);
        // 0666 lets the unprivileged child open the old file for writing, so in each test only the
        // folder or the size limit stands in the way of the commit.
        ASSERT_EQ(::chmod(file_.c_str(), 0666), 0);
    }
    void ExpectOldFileIntact() {
        EXPECT_EQ(ReadBytes(file_), before_);
        EXPECT_EQ(dir_.Names(), std::vector<std::string>{"a.ini"});
    }
    TempDir dir_;
    // Members initialize in declaration order, so dir_ already exists when File builds this path.
    std::string file_ = dir_.File("a.ini");
    std::string before_ = "; keep\n[A]\nk=1\n";
};

TEST_F(ProfileWriteFailure, ReadOnlyFolder) {
    // As a non-root user the folder is made 0555 so that no new file can be created in it; under
    // root it keeps TempDir's 0755, which lets only its owner write there.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(dir_.Path().c_str(), 0555), 0);
    }
    const int code = RunUnprivileged([&] {
        const bool single = WriteKey(file_, "A", "k", "2");
        TProfileWriter batch(file_);
        // A second attempt with a batch writer adds a new section, so both the replace path and
        // the append path must fail without touching the file.
        const bool committed = batch.WriteString("B", "j", "3") && batch.Commit();
        return !single && !committed ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    ExpectOldFileIntact();
}

TEST_F(ProfileWriteFailure, ReadOnlyFileInWritableFolder) {
    // The folder is writable by anyone, so a temporary file could be made; only the file's own
    // 0444 bits stand in the way of the write.
    ASSERT_EQ(::chmod(dir_.Path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
    const int code = RunUnprivileged([&] { return WriteKey(file_, "A", "k", "2") ? 1 : 0; });
    EXPECT_EQ(code, 0);
    ExpectOldFileIntact();
}

TEST_F(ProfileWriteFailure, DiskFull) {
    // A file size limit makes the write of the temporary file fail the way a full disk does.
    ASSERT_EQ(::chmod(dir_.Path().c_str(), 0777), 0);
    const int code = RunUnprivileged([&] {
        // With SIGXFSZ ignored, writing past the limit makes the write call fail instead of
        // killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // 8 bytes is below both the 1000-byte value and the 15-byte old file, so the new contents
        // cannot fit.
        const rlimit limit{8, 8};
        // Exit code 2 separates a failure to set the limit from a write that wrongly succeeded.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        return WriteKey(file_, "A", "k", std::string(1000, 'v')) ? 1 : 0;
    });
    EXPECT_EQ(code, 0);
    ExpectOldFileIntact();
}

// ---- Batch writer ----------------------------------------------------------------------------

struct KeyWrite {
    std::string section, key, value;
};

struct BatchCase {
    const char* name;
    std::string before;
};

class BatchTable : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchTable, EqualsOneWriteAfterAnother) {
    // The writes mix case-different names, repeated keys and new sections; later writes must
    // override earlier ones, for example U_RP 400 then 5, and REG1 RR 256 then reg1 rr 300.
    std::vector<KeyWrite> writes = {
        {"COMMON", "U_RP", "400"}, {"COMMON", "NumRegs", "3"}, {"REG1", "RR", "256"},
        {"REG1", "RR_LEN", "10"},  {"reg1", "rr", "300"},      {"REG2", "RR", "1"},
        {"REG9", "New", "x"},      {"FSize", "Width", "834"},  {"Other", "A", "1"},
        {"REG2", "RR_DIA", "1,2"}, {"COMMON", "U_RP", "5"},    {"other", "B", ""},
        {"REG3", "RL_P", "5,5"},   {"FSize", "Height", "478"},
    };
    // Adds 45 more writes: five keys for each of the nine sections REG4 to REG12.
    for (int n = 4; n <= 12; ++n)
        for (const char* key : {"RR_ENT", "RR", "RR_LEN", "RR_DIA", "RL_P"})
            writes.push_back({"REG" + std::to_string(n), key, std::to_string(n)});

    TempDir dir;
    const std::string one = dir.File("one.ini");
    const std::string batch = dir.File("batch.ini");
    // The NoFile row creates neither file, so both writers start from a missing file; EmptyFile
    // starts from a zero-byte file.
    if (GetParam().name != std::string("NoFile")) {
        WriteBytes(one, GetParam().before);
        WriteBytes(batch, GetParam().before);
    }
    // one.ini is committed once per write, and batch.ini gets every write through a single writer
    // and one commit; the bytes must come out equal.
    for (const KeyWrite& w : writes) ASSERT_TRUE(WriteKey(one, w.section, w.key, w.value));
    TProfileWriter writer(batch);
    for (const KeyWrite& w : writes) ASSERT_TRUE(writer.WriteString(w.section, w.key, w.value));
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(ReadBytes(batch), ReadBytes(one));

    const TProfileReader reader(batch);
    EXPECT_EQ(reader.GetString("COMMON", "U_RP", ""), "5");
    EXPECT_EQ(reader.GetString("REG1", "RR", ""), "300");
    EXPECT_EQ(reader.GetString("REG12", "RL_P", ""), "12");
}

INSTANTIATE_TEST_SUITE_P(
    Profile, BatchTable,
    ::testing::Values(BatchCase{"NoFile", ""}, BatchCase{"EmptyFile", ""},
                      BatchCase{"Settings", "; settings\n[COMMON]\nU_RP=370\n\n[REG1]\nRR=1\nRR_LEN=2\n\n"
                                            "[REG2]\n\n[REG7]\nRR=7\n[FSize]\nWidth=1"},
                      BatchCase{"CrLfDuplicatesJunk", "[REG2]\r\nRR=2\r\njunk\r\n[COMMON\r\n;c\r\n[REG2]\r\n"
                                                      "RR=3\r\n\0\xff\r\n[REG1]"s},
                      BatchCase{"LoneCr", "[OTHER]\rA=0\r"},
                      BatchCase{"MostlyLoneCrWithLf", "[OTHER]\rA=0\r\r\r[REG2]\rRR=1\n\n[REG1]\r"}),
    dp::test::RowNames());

TEST(ProfileBatch, WriterWithoutChangesRewritesSameBytes) {
    TempDir dir;
    const std::string file = dir.File("a.ini");
    // The mark, the mixed endings, the quoted value with blanks and the NUL must all survive a
    // load and a save untouched.
    const std::string text = "\xef\xbb\xbf; x\r\n[A]\nk = 'v' \r\n\0junk"s;
    WriteBytes(file, text);
    TProfileWriter writer(file);
    // With no WriteString call, Text returns the loaded bytes exactly, and Commit writes them back
    // unchanged.
    EXPECT_EQ(writer.Text(), text);
    EXPECT_TRUE(writer.Commit());
    EXPECT_EQ(ReadBytes(file), text);
}

TEST(ProfileBatch, FailedCommitLeavesOldFile) {
    TempDir dir;
    const std::string file = dir.File("a.ini");
    WriteBytes(file, "[A]\nk=1\n");
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    }
    const int code = RunUnprivileged([&] {
        TProfileWriter writer(file);
        // Two hundred new sections are buffered in memory. Exit code 2 marks a refused
        // WriteString, so that only Commit is tested for failing against the folder the child
        // cannot write.
        for (int n = 1; n <= 200; ++n)
            if (!writer.WriteString("REG" + std::to_string(n), "RR", "1")) return 2;
        return writer.Commit() ? 1 : 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadBytes(file), "[A]\nk=1\n");
}

TEST(ProfileBatch, FromTextCannotCommit) {
    // A FromText writer has no file behind it, so Commit returns false even though the in-memory
    // text has changed.
    TProfileWriter writer = TProfileWriter::FromText("[A]\n");
    EXPECT_TRUE(writer.WriteString("A", "k", "1"));
    EXPECT_EQ(writer.Text(), "[A]\nk=1\n");
    EXPECT_FALSE(writer.Commit());
}

} // namespace
} // namespace dp
