// A line's survey as a table: the columns found by their names in any order and under either
// separator, each row's section read as the schematic would take it, the tables refused whole with
// the row, the column and the reason, and the same reading whatever pieces the text comes in.
#include "calc/chain_columns.h"
#include "calc/solver.h"
#include "calc/survey.h"
#include "tests/support/row_names.h"
#include "tests/support/scoped_separator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

namespace dp::test {
namespace {

using dp::test::PrintTo;
using ::testing::HasSubstr;

uint64_t Bits(double v) {
    return std::bit_cast<uint64_t>(v);
}

// One section as a row reads it; a refusal instead when reason is given.
struct RowCase {
    const char* name;
    const char* header;
    const char* row;
    // The expected resistance in ohms: either the number typed in the row, or what LineResistance
    // gives for the row's length and diameter.
    int32_t rr;
    // Expected RR_ENT. A row with ohms and the word "по длине и диаметру" keeps those ohms but is
    // not entered, as WordComputedKeepsTheOhmsGiven shows.
    bool entered;
    // Where the row gives no length or diameter, the expected 10.0 km and 1.2 mm are what the
    // section keeps, and lengthKnown is then false.
    double length;
    double diameter;
    double power;
    // True only in the cases whose rows fill both the length and the diameter cells.
    bool lengthKnown;
    const char* column = nullptr; // of a refusal
    const char* reason = nullptr; // a part of it
};

// Resistance and power only, so rows under this header expect the kept 10 km and 1.2 mm, with the
// length not known.
constexpr const char* kOhmsAndPower = "Сопротивление участка, Ом;Мощность регенератора, Вт";
// Length and diameter without ohms, so the expected resistance is computed with LineResistance and
// is not entered.
constexpr const char* kLine = "Длина участка, км;Диаметр жилы, мм;Мощность регенератора, Вт";
// Every section column, plus the word column "Сопротивление задано" that decides between the typed
// ohms and the computed resistance.
constexpr const char* kAll =
    "Сопротивление участка, Ом;Сопротивление задано;Длина участка, км;Диаметр жилы, мм;"
    "Мощность регенератора, Вт";

// Each row becomes the second line of a table under its header. OhmsWinWithoutTheWord gives 77
// ohms and a 16 km, 1.2 mm line with an empty word cell. It expects 77 ohms entered while the
// length is still kept as known. WordComputedWithoutOhmsComputes shows that the word is matched
// whatever the case of its first letter.
const RowCase kRowCases[] = {
    {"OhmsAreTyped", kOhmsAndPower, "300;7,25", 300, true, 10.0, 1.2, 7.25, false},
    {"PointDecimals", kOhmsAndPower, "300;7.25", 300, true, 10.0, 1.2, 7.25, false},
    {"LengthAndDiameterCompute", kLine, "16;1,2;4", LineResistance(16, 1.2), false, 16, 1.2, 4, true},
    {"ExponentAndNegativeZero", kLine, "1,5e1;1.2;-0", LineResistance(15, 1.2), false, 15, 1.2, -0.0, true},
    {"OhmsWinWithoutTheWord", kAll, "77;;16;1,2;4", 77, true, 16, 1.2, 4, true},
    {"WordComputedKeepsTheOhmsGiven", kAll, "159;по длине и диаметру;16;0;4", 159, false, 16, 0, 4, true},
    {"WordComputedWithoutOhmsComputes", kAll, ";По длине и диаметру;5;0,9;4", LineResistance(5, 0.9), false,
     5, 0.9, 4, true},
    {"WordOfTheTable", kAll, "77;введено;;;4", 77, true, 10.0, 1.2, 4, false},
    {"OnlyAResistanceKeepsTheDesignedLine", kAll, "77;в омах;;;4", 77, true, 10.0, 1.2, 4, false},
    {"BlanksAroundFields", kOhmsAndPower, "  300 ; 7,25 ", 300, true, 10.0, 1.2, 7.25, false},
    {"OhmsNotWhole", kOhmsAndPower, "12,5;4", 0, false, 0, 0, 0, false, "Сопротивление участка, Ом",
     "не целое число"},
    {"PowerNotANumber", kOhmsAndPower, "12;1,2,3", 0, false, 0, 0, 0, false, "Мощность регенератора, Вт",
     "не число"},
    {"PowerMissing", kOhmsAndPower, "12;", 0, false, 0, 0, 0, false, "Мощность регенератора, Вт",
     "нет мощности"},
    {"NeitherOhmsNorLine", kAll, ";;;;4", 0, false, 0, 0, 0, false, "Сопротивление участка, Ом",
     "ни длины и диаметра"},
    {"LengthWithoutDiameter", kAll, ";;5;;4", 0, false, 0, 0, 0, false, "Диаметр жилы, мм",
     "и длина, и диаметр"},
    {"DiameterZeroComputesNothing", kLine, "5;0;4", 0, false, 0, 0, 0, false, "Диаметр жилы, мм",
     "диаметре 0 мм"},
    {"OhmsWordWithoutOhms", kAll, ";в омах;5;1;4", 0, false, 0, 0, 0, false, "Сопротивление участка, Ом",
     "задано в омах"},
    {"UnknownWord", kAll, "5;вручную;;;4", 0, false, 0, 0, 0, false, "Сопротивление задано", "ожидается"},
};

class SurveyRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(SurveyRow, ReadsTheSectionOrRefusesTheTable) {
    const RowCase& c = GetParam();
    // One header line and one row, each ending in a newline. The row is therefore row 2 in every
    // refusal below.
    const TSurveyRead read = ReadSurveyText(std::string(c.header) + "\n" + c.row + "\n");
    if (c.reason != nullptr) {
        ASSERT_EQ(read.Fault, TSurveyFault::BadRow);
        EXPECT_EQ(read.Row, 2);
        EXPECT_EQ(read.Column, c.column);
        // The reason is matched by a fragment. SurveyFaultReason must also put the row and the
        // column name in guillemets before it.
        EXPECT_THAT(read.Reason, HasSubstr(c.reason));
        EXPECT_THAT(SurveyFaultReason(read), HasSubstr("строка 2, столбец «" + std::string(c.column) + "»"));
        // A refusal takes the whole table, so no sections read before the bad row are kept.
        EXPECT_TRUE(read.Survey.Line.Sections.empty());
        return;
    }
    // If this fails, the streamed reason names the row and the column that were refused.
    ASSERT_EQ(read.Fault, TSurveyFault::None) << SurveyFaultReason(read);
    ASSERT_EQ(read.Survey.Line.Sections.size(), 1u);
    const TLineSection& s = read.Survey.Line.Sections[0];
    EXPECT_EQ(s.Reg.RR, c.rr);
    EXPECT_EQ(s.Reg.RR_ENT, c.entered);
    // Bitwise comparison, so a parsed or computed value must equal the expected double exactly.
    EXPECT_EQ(Bits(s.Reg.RR_LEN), Bits(c.length));
    EXPECT_EQ(Bits(s.Reg.RR_DIA), Bits(c.diameter));
    EXPECT_EQ(Bits(s.Reg.RL_P), Bits(c.power));
    EXPECT_EQ(s.LengthKnown, c.lengthKnown);
}
INSTANTIATE_TEST_SUITE_P(Rows, SurveyRow, ::testing::ValuesIn(kRowCases), RowNames());

// The same two sections whatever the table's separators, line ends, quoting, byte-order mark, order
// of columns, encoding and extra columns.
struct TableCase {
    const char* name;
    std::string text;
};

// Declared ahead because kTableCases calls it while the table is being initialised; the definition
// follows the table.
std::string Windows1251(std::string_view utf8Cyrillic);

// Every text here must read as the same two sections: 2.5 km, 1.2 mm at 4 W, and 7 km, 0.9 mm at
// 5.5 W. The variants include bare CR line ends with no final one, columns in reverse order, and a
// quoted note holding a doubled quote and a line break. They also include extra columns, an
// all-empty last row, a blank line, upper-case names with extra blanks, and the short headings
// "Длина, км", "Диаметр, мм" and "P, Вт".
const TableCase kTableCases[] = {
    {"Semicolons", "Длина участка, км;Диаметр жилы, мм;Мощность регенератора, Вт\n2,5;1,2;4\n7;0,9;5,5\n"},
    {"QuotedCommas",
     "\"Длина участка, км\",\"Диаметр жилы, мм\",\"Мощность регенератора, Вт\"\r\n2.5,1.2,4\r\n"
     "7,0.9,5.5\r\n"},
    {"TabsAndByteOrderMark", "\xEF\xBB\xBFМощность регенератора, Вт\tДиаметр жилы, мм\tДлина участка, км\r"
                             "4\t1,2\t2,5\r5,5\t0,9\t7"},
    {"QuotedFieldsAndOtherColumns",
     "№;Примечание;\"Длина участка, км\";Диаметр жилы, мм;Мощность регенератора, "
     "Вт;Ток участка, мА\n1;\"опора \"\"12\"\";\nпереход\";2,5;1,2;4;99\n2;;7;0,9;"
     "5,5;\n;;;;;\n"},
    {"CaseAndBlanksOfNames",
     "  ДЛИНА участка,  км ;диаметр жилы, мм;Мощность Регенератора, Вт\n2,5;1,2;4\n\n7;0,9;5,5\n"},
    {"TheTablesHeadings", "Длина, км\tДиаметр, мм\tP, Вт\tUрег, В\n2,5\t1,2\t4\t300\n7\t0,9\t5,5\t290\n"},
    {"Windows1251",
     Windows1251("Длина участка, км;Диаметр жилы, мм;Мощность регенератора, Вт\n2,5;1,2;4\n7;0,9;5,5\n")},
};

// Cyrillic and ASCII text in Windows-1251, as a spreadsheet saves it.
std::string Windows1251(std::string_view utf8) {
    std::string out;
    // Expects only ASCII bytes and two-byte UTF-8 characters. Each lead byte above 0x7F takes the
    // following byte through ++i.
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        const auto d = static_cast<unsigned char>(utf8[++i]);
        // Joins the 5 payload bits of the lead byte with the 6 of the continuation byte. For
        // example, the bytes D0 94 give (0x10 << 6) | 0x14 = 0x414.
        const int code = ((c & 0x1F) << 6) | (d & 0x3F);
        // Ё and ё stand apart in Windows-1251. The letters from U+0410 on map in order from 0xC0,
        // so 0x414 becomes 0xC4.
        out += static_cast<char>(code == 0x401 ? 0xA8 : code == 0x451 ? 0xB8 : 0xC0 + (code - 0x410));
    }
    return out;
}

class SurveyTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(SurveyTable, ReadsTheSameSections) {
    // None of these texts has a supply-voltage column, so U_RP must stay empty (checked below).
    const TSurveyRead read = ReadSurveyText(GetParam().text);
    ASSERT_EQ(read.Fault, TSurveyFault::None) << SurveyFaultReason(read);
    // The expected section: resistance computed from length and diameter, not entered, length
    // known and no name.
    const auto section = [](double length, double diameter, double power) {
        return TLineSection{.Reg = {.RR = LineResistance(length, diameter),
                                    .RR_ENT = false,
                                    .RR_LEN = length,
                                    .RR_DIA = diameter,
                                    .RL_P = power},
                            .LengthKnown = true,
                            .Name = {}};
    };
    EXPECT_EQ(read.Survey.Line.Sections, (std::vector{section(2.5, 1.2, 4), section(7, 0.9, 5.5)}));
    EXPECT_FALSE(read.Survey.U_RP.has_value());
}
INSTANTIATE_TEST_SUITE_P(Tables, SurveyTable, ::testing::ValuesIn(kTableCases), RowNames());

// Fed in pieces of any size, as a file is read a block at a time, the table reads as it does whole:
// a piece may end inside a quoted field, between CR and LF, inside the byte-order mark.
TEST(SurveyPieces, ReadAsTheWholeText) {
    // The BOM, the quoted names and the CRLF ends give the pieces places to split inside. The
    // third row's first cell "1""2" unquotes to 1"2, which is not a number.
    const std::string text =
        "\xEF\xBB\xBF\"Сопротивление участка, Ом\";\"Мощность регенератора, Вт\";Напряжение ДП, В\r\n"
        "300;\"7,25\";1500\r\n\"1\"\"2\";4;\r\n";
    const TSurveyRead whole = ReadSurveyText(text);
    ASSERT_EQ(whole.Fault, TSurveyFault::BadRow) << "the quote makes the second resistance no number";
    EXPECT_EQ(whole.Row, 3);
    EXPECT_EQ(whole.Text, "1\"2");
    // Cut just before the third row. This leaves the header and the row with 300 ohms, 7.25 W and
    // 1500 V.
    const std::string good = text.substr(0, text.rfind("\"1"));
    const TSurveyRead goodWhole = ReadSurveyText(good);
    ASSERT_EQ(goodWhole.Fault, TSurveyFault::None) << SurveyFaultReason(goodWhole);
    EXPECT_EQ(goodWhole.Survey.U_RP, 1500);
    for (const std::string& t : {text, good}) {
        // Piece sizes of 1 to 9 bytes move the cuts across the three-byte BOM, each CRLF, the
        // quoted fields and the two-byte Cyrillic letters.
        for (size_t size = 1; size <= 9; ++size) {
            TSurveyParser parser;
            // A false return from Feed stops the feeding early. The false argument marks each
            // piece as not the last.
            for (size_t at = 0; at < t.size(); at += size)
                if (!parser.Feed(std::string_view(t).substr(at, size), false)) break;
            // An empty piece with true closes the input before Take collects the result.
            parser.Feed({}, true);
            const TSurveyRead pieces = parser.Take();
            // Each way of cutting is compared with the reading of the same text given whole.
            const TSurveyRead& expected = t == text ? whole : goodWhole;
            EXPECT_EQ(pieces.Fault, expected.Fault) << size;
            EXPECT_EQ(pieces.Row, expected.Row) << size;
            EXPECT_EQ(pieces.Survey.Line, expected.Survey.Line) << size;
            EXPECT_EQ(pieces.Survey.U_RP, expected.Survey.U_RP) << size;
        }
    }
}

struct RefusalCase {
    const char* name;
    std::string text;
    TSurveyFault fault;
    const char* words; // a part of the reason
};

// ColumnTwice shows names matched whatever their letter case. HeaderOnly shows that a row holding
// only a blank is not a section. SourceDiffers accepts the empty voltage in row 3 but refuses row
// 4's 1400, which is measured against row 2's 1500.
const RefusalCase kRefusals[] = {
    {"Empty", "", TSurveyFault::Empty, "файл пуст"},
    {"Utf16", std::string("\xFF\xFE\x14\x04", 4), TSurveyFault::Utf16, "UTF-16"},
    {"NoColumnNamed", "Пикет;Отметка\n1;2\n", TSurveyFault::NoColumns, "(в ней: «Пикет», «Отметка»)"},
    {"OnlyResultsNamed", "№;Ток участка, мА\n1;2\n", TSurveyFault::NoColumns, "«№», «Ток участка, мА»"},
    {"NoSectionColumns", "Длина участка, км;Мощность регенератора, Вт\n1;2\n", TSurveyFault::NoSectionColumns,
     "нужны столбцы «Сопротивление участка, Ом» или «Длина участка, км» и «Диаметр жилы, мм»"},
    {"NoPowerColumn", "Длина участка, км;Диаметр жилы, мм;Пункт\n1;1,2;НРП 1\n", TSurveyFault::NoPowerColumn,
     "нет столбца мощности регенераторов: нужен столбец «Мощность регенератора, Вт» (в первой строке: "
     "«Длина участка, км», «Диаметр жилы, мм», «Пункт»)"},
    {"ColumnTwice", "Сопротивление участка, Ом;сопротивление участка, ом\n1;2\n",
     TSurveyFault::DuplicateColumn, "«сопротивление участка, ом» назван дважды"},
    {"HeaderOnly", "Сопротивление участка, Ом;P, Вт\r\n \r\n", TSurveyFault::NoRows,
     "нет ни одной строки участка"},
    {"SourceDiffers", "Сопротивление участка, Ом;P, Вт;Напряжение ДП, В\n1;4;1500\n2;4;\n3;4;1400\n",
     TSurveyFault::BadRow, "строка 4, столбец «Напряжение ДП, В»: «1400» — не то же, что в строке 2"},
    {"RatingNeither", "Сопротивление участка, Ом;P, Вт;Номинальная мощность источника, Вт\n1;4;100\n",
     TSurveyFault::BadRow, "ожидается 75 или 150"},
    {"ChokeUnknown", "Сопротивление участка, Ом;P, Вт;Дроссель ДП, Ом\n1;4;12\n", TSurveyFault::BadRow,
     "ожидается 24, 16, 6 или 0"},
};

class SurveyRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SurveyRefusal, SaysWhy) {
    const TSurveyRead read = ReadSurveyText(GetParam().text);
    EXPECT_EQ(read.Fault, GetParam().fault);
    EXPECT_THAT(SurveyFaultReason(read), HasSubstr(GetParam().words));
    // Whatever kind of refusal it is, no sections are returned.
    EXPECT_TRUE(read.Survey.Line.Sections.empty());
}
INSTANTIATE_TEST_SUITE_P(Tables, SurveyRefusal, ::testing::ValuesIn(kRefusals), RowNames());

// A line may have 10,000 sections: one more and the table is refused, saying how many rows it holds
// (counted to the end, blank rows aside).
TEST(SurveyLength, TenThousandSectionsAndNoMore) {
    std::string text = "Сопротивление участка, Ом;Мощность регенератора, Вт\n";
    // The values repeat every 300 and every 7 rows, so the last section's ohms and power show that
    // the final row itself was read.
    for (int i = 0; i < kMaxLineRegenerators; ++i)
        text += std::to_string(i % 300) + ";" + std::to_string(i % 7) + "\n";
    const TSurveyRead full = ReadSurveyText(text);
    ASSERT_EQ(full.Fault, TSurveyFault::None);
    ASSERT_EQ(full.Survey.Line.Sections.size(), static_cast<size_t>(kMaxLineRegenerators));
    EXPECT_EQ(full.Survey.Line.Sections.back().Reg.RR, (kMaxLineRegenerators - 1) % 300);
    EXPECT_EQ(full.Survey.Line.Sections.back().Reg.RL_P, (kMaxLineRegenerators - 1) % 7);
    // One section past the limit, then a blank row, then a row "x" that is no section. The count
    // runs on to the end, giving 10002 without the blank row.
    text += "5;1\n\nx\n";
    const TSurveyRead over = ReadSurveyText(text);
    ASSERT_EQ(over.Fault, TSurveyFault::TooMany);
    // The header is row 1, so the 10001st section, the first one over the limit, sits on row
    // 10002.
    EXPECT_EQ(over.Row, kMaxLineRegenerators + 2);
    EXPECT_THAT(SurveyFaultReason(over),
                HasSubstr("в таблице 10002 участков, а в линии их может быть не больше 10000"));
}

TEST(SurveyChain, TakesTheSourceFromTheSurveyOrKeepsThePresentOne) {
    TChainInputs present;
    present.U_RP = 900;
    present.Is75W = true;
    present.Choke = TChoke::R6;
    // A choke column holding 0 in the first row and nothing in the second. There is no column for
    // the supply voltage or the source rating.
    const TSurveyRead read =
        ReadSurveyText("Сопротивление участка, Ом;Дроссель ДП, Ом;P, Вт\n100;0;4\n200;;4\n");
    ASSERT_EQ(read.Fault, TSurveyFault::None) << SurveyFaultReason(read);
    const std::optional<TChainInputs> chain = ChainOfSurvey(read.Survey, present);
    ASSERT_TRUE(chain.has_value());
    // With no voltage or rating column, the present 900 V and the 75-W source are kept. The choke
    // of 0 ohms replaces R6 with None.
    EXPECT_EQ(chain->U_RP, 900);
    EXPECT_TRUE(chain->Is75W);
    EXPECT_EQ(chain->Choke, TChoke::None);
    ASSERT_EQ(chain->Regs.size(), 2u);
    EXPECT_EQ(chain->Regs[1].RR, 200);
    TSurvey longer = read.Survey;
    // One section over MaxRegs gives no chain, and neither does a survey with no sections.
    longer.Line.Sections.resize(MaxRegs + 1);
    EXPECT_FALSE(ChainOfSurvey(longer, present).has_value());
    EXPECT_FALSE(ChainOfSurvey(TSurvey{}, present).has_value());
}

} // namespace
} // namespace dp::test
