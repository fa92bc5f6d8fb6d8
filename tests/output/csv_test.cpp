// The CSV table of a chain: read back as a spreadsheet of either locale reads it, it gives every value
// of the inputs and results bit for bit; results that are not of the inputs never go out.
#include "calc/limits.h"
#include "calc/progress.h"
#include "calc/survey.h"
#include "output/chain_csv.h"
#include "output/exported_chain.h"
#include "tests/output/csv_reading.h"
#include "tests/output/export_chains.h"
#include "tests/support/row_names.h"
#include "tests/support/scoped_separator.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace dp::test {
namespace {

using dp::test::PrintTo;

// The double a field reads as with the given decimal separator; fails the test on anything else.
double Number(std::string text, char decimalSeparator) {
    // Turns the given decimal separator into '.' for from_chars. With ',' a literal point is
    // reported, because a spreadsheet using commas would not read it. For example, "0,1" becomes
    // "0.1", which is 0.1.
    for (char& c : text) {
        if (c == decimalSeparator)
            c = '.';
        else if (c == '.')
            ADD_FAILURE() << "a point in " << text;
    }
    double value = 0.0;
    // from_chars ignores the locale. The check below also requires the whole text to be used, so
    // "1,5e-07" passes but "12abc" fails.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << "not a number: " << text;
    return value;
}

// Compares bit patterns, so -0.0 against 0.0 or a difference in the last bit fails. It relies on a
// variable named point in the caller's scope.
#define EXPECT_BITS_EQ(field, expected)                                                                      \
    EXPECT_EQ(std::bit_cast<uint64_t>(Number(field, point)), std::bit_cast<uint64_t>(double(expected)))      \
        << "read " << field << ", expected " << (expected)

struct SeparatorCase {
    const char* name;
    char decimal;
    char field;
};

class CsvReadBack : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(CsvReadBack, GivesEveryValueOfA200Chain) {
    // Read by EXPECT_BITS_EQ below.
    const char point = GetParam().decimal;
    ScopedDecimalSeparator separator(point);
    const TChainInputs in = LongChain(200, false);
    const TResults results = CalculateChain(in);
    // An empty reason means the results may be written beside these inputs.
    ASSERT_EQ(WhyNotExportable(in, results), "");
    // Because a limit is broken, every row must carry "нет" and the list of broken limits.
    ASSERT_TRUE(results.Verdict->PowerBroken) << "the chain breaks a limit";

    const std::string csv = ChainCsv(in, results);
    // The three UTF-8 byte-order-mark bytes are skipped by substr(3) before the fields are split.
    ASSERT_TRUE(csv.starts_with("\xEF\xBB\xBF")) << "a byte-order mark";
    const TRows rows = ReadCsv(std::string_view(csv).substr(3), GetParam().field);
    // The header plus one row per section gives 1 + 200 = 201.
    ASSERT_EQ(rows.size(), 201u);
    const std::vector<std::string> header = {"№",
                                             "Сопротивление участка, Ом",
                                             "Сопротивление задано",
                                             "Длина участка, км",
                                             "Диаметр жилы, мм",
                                             "Мощность регенератора, Вт",
                                             "Напряжение регенератора, В",
                                             "Ток регенератора, мА",
                                             "Падение напряжения на участке, В",
                                             "Ток участка, мА",
                                             "Напряжение ДП, В",
                                             "Требуемое напряжение ДП, В",
                                             "Ток источника, мА",
                                             "Мощность источника, Вт",
                                             "Номинальная мощность источника, Вт",
                                             "Дроссель ДП, Ом",
                                             "Питание возможно",
                                             "Нарушенные ограничения"};
    EXPECT_EQ(rows[0], header);
    for (size_t n = 1; n <= 200; ++n) {
        SCOPED_TRACE(n);
        const std::vector<std::string>& f = rows[n];
        ASSERT_EQ(f.size(), header.size());
        const TRegInputs& r = in.Regs[n - 1];
        const TRegResult& out = results.Regs[n - 1];
        EXPECT_EQ(f[0], std::to_string(n));
        // The resistance is expected as an integer in plain decimal text, not through the decimal
        // separator.
        EXPECT_EQ(f[1], std::to_string(r.RR));
        EXPECT_EQ(f[2], r.RR_ENT ? "в омах" : "по длине и диаметру");
        EXPECT_BITS_EQ(f[3], r.RR_LEN);
        EXPECT_BITS_EQ(f[4], r.RR_DIA);
        EXPECT_BITS_EQ(f[5], r.RL_P);
        EXPECT_BITS_EQ(f[6], out.RL_U);
        // The field holds the current times 1000, matching the "мА" header, and must equal that
        // product to the bit.
        EXPECT_BITS_EQ(f[7], out.RL_I * 1000);
        EXPECT_BITS_EQ(f[8], out.RR_U);
        EXPECT_BITS_EQ(f[9], out.RR_I * 1000);
        // Columns 10 and 11 onward are chain-wide values, repeated unchanged on every section's
        // row.
        EXPECT_EQ(f[10], "2000");
        EXPECT_BITS_EQ(f[11], results.U_Calc);
        EXPECT_BITS_EQ(f[12], results.SupplyCurrent * 1000);
        // Compared as text from std::to_string, not through Number.
        EXPECT_EQ(f[13], std::to_string(*results.SupplyPower));
        EXPECT_EQ(f[14], "150");
        EXPECT_EQ(f[15], "24");
        EXPECT_EQ(f[16], "нет");
        // The power limit is always named. The supply-voltage limit is added only when the verdict
        // marks it as broken too.
        EXPECT_EQ(f[17], results.Verdict->VoltageBroken ? "мощность источника, напряжение ДП"
                                                        : "мощность источника");
    }
}

// Each decimal separator comes with a field separator that differs from it.
INSTANTIATE_TEST_SUITE_P(Locales, CsvReadBack,
                         ::testing::Values(SeparatorCase{"DecimalComma", ',', ';'},
                                           SeparatorCase{"DecimalPoint", '.', ','}),
                         RowNames());

// Read back as a survey, the CSV gives the very chain it was written from, bit for bit, the source's
// values included, whichever decimal separator the program that reads it has.
struct ReadBackCase {
    const char* name;
    char written;
    char read;
};

class CsvAsSurvey : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(CsvAsSurvey, GivesTheChainItWasWrittenFrom) {
    TChainInputs in = LongChain(200, false);
    // Values no short text holds, and a section whose stored diameter of 0 left its computed resistance
    // as it was: the resistance written is the one read, not one computed again.
    in.Regs[3].RR_LEN = -0.0;
    // The smallest subnormal double checks the exponent form at the far end of the range.
    in.Regs[4].RL_P = std::numeric_limits<double>::denorm_min();
    in.Regs[5].RR_ENT = false;
    in.Regs[5].RR_DIA = 0.0;
    // This gives 0.30000000000000004 rather than 0.3.
    in.Regs[6].RR_DIA = 0.1 + 0.2;
    std::string csv;
    {
        // The writing separator is scoped to this block, so it ends before the table is read back
        // under another one.
        ScopedDecimalSeparator written(GetParam().written);
        csv = ChainCsv(in, CalculateChain(in));
    }
    ScopedDecimalSeparator read(GetParam().read);
    const TSurveyRead survey = ReadSurveyText(csv);
    ASSERT_EQ(survey.Fault, TSurveyFault::None) << SurveyFaultReason(survey);
    EXPECT_TRUE(survey.Survey.Unknown.empty());
    // This chain has 2 sections against the written 200, so the equality below can only hold if
    // the sections come from the survey.
    TChainInputs present = EqualChain(2, 370, true);
    present.Choke = TChoke::R6;
    const std::optional<TChainInputs> chain = ChainOfSurvey(survey.Survey, present);
    ASSERT_TRUE(chain.has_value());
    // The whole TChainInputs is compared, the doctored sections included.
    EXPECT_EQ(*chain, in);
}

// All four pairs of writing and reading separator are covered.
INSTANTIATE_TEST_SUITE_P(Locales, CsvAsSurvey,
                         ::testing::Values(ReadBackCase{"CommaReadWithComma", ',', ','},
                                           ReadBackCase{"CommaReadWithPoint", ',', '.'},
                                           ReadBackCase{"PointReadWithPoint", '.', '.'},
                                           ReadBackCase{"PointReadWithComma", '.', ','}),
                         RowNames());

struct NumberCase {
    const char* name;
    double value;
    char decimal;
    const char* text;
};

class CsvNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(CsvNumbers, AreTheShortestTextOfTheSameDouble) {
    // The expected texts are the shortest ones that read back as the same double: 370.0 becomes
    // "370", and 1.5e-7 becomes "1,5e-07" with a signed two-digit exponent.
    EXPECT_EQ(CsvNumber(GetParam().value, GetParam().decimal), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, CsvNumbers,
                         ::testing::Values(NumberCase{"Tenth", 0.1, ',', "0,1"},
                                           NumberCase{"TenthWithPoint", 0.1, '.', "0.1"},
                                           NumberCase{"Whole", 370.0, ',', "370"},
                                           NumberCase{"NegativeZero", -0.0, ',', "-0"},
                                           NumberCase{"SumOfTenths", 0.1 + 0.2, ',', "0,30000000000000004"},
                                           NumberCase{"Small", 1.5e-7, ',', "1,5e-07"},
                                           NumberCase{"Large", 2.5e20, ',', "2,5e+20"}),
                         RowNames());

TEST(CsvSeparators, FollowTheDecimalSeparator) {
    // The field separator is never the decimal one: ';' goes with a decimal comma and ',' with a
    // decimal point.
    EXPECT_EQ(CsvFieldSeparator(','), ';');
    EXPECT_EQ(CsvFieldSeparator('.'), ',');
}

// The verdict of a chain fed: "да" and no broken limit.
TEST(CsvVerdict, OfAChainFed) {
    ScopedDecimalSeparator separator(',');
    const TChainInputs in = EqualChain(3, 370);
    // Uses ';' because the decimal separator here is ','. substr(3) skips the byte-order mark.
    const TRows rows = ReadCsv(std::string_view(ChainCsv(in, CalculateChain(in))).substr(3), ';');
    ASSERT_EQ(rows.size(), 4u);
    for (size_t n = 1; n <= 3; ++n) {
        // Columns 16 and 17 are "Питание возможно" and "Нарушенные ограничения" in the header's
        // order.
        EXPECT_EQ(rows[n][16], "да");
        EXPECT_EQ(rows[n][17], "");
    }
}

// Results that are not those of the inputs are never written beside them.
struct ExportableCase {
    const char* name;
    // Changes the inputs, the results or both after a plain calculation. The reason to expect is
    // matched as a substring.
    void (*spoil)(TChainInputs& in, TResults& r);
    const char* why; // a piece of the reason, "" when they go out
};

class Exportable : public ::testing::TestWithParam<ExportableCase> {};

TEST_P(Exportable, OnlyResultsOfTheInputs) {
    TChainInputs in = EqualChain(3, 370);
    TResults r = CalculateChain(in);
    GetParam().spoil(in, r);
    const std::string why = WhyNotExportable(in, r);
    // An empty fragment stands for "exportable".
    if (*GetParam().why == '\0')
        EXPECT_EQ(why, "");
    else
        EXPECT_NE(why.find(GetParam().why), std::string::npos) << why;
}

INSTANTIATE_TEST_SUITE_P(
    Results, Exportable,
    ::testing::Values(
        ExportableCase{"Finished", [](TChainInputs&, TResults&) {}, ""},
        ExportableCase{"Cancelled", [](TChainInputs&, TResults& r) { r.Cancelled = true; }, "Расчет отменен"},
        ExportableCase{"Faulted",
                       [](TChainInputs& in, TResults& r) {
                           // A power this large makes the calculation end with an error, which is
                           // recalculated so the results match the doctored inputs.
                           in.Regs[1].RL_P = 1e300;
                           r = CalculateChain(in);
                       },
                       "Расчет прерван ошибкой: "},
        ExportableCase{"NoSupplyVoltage",
                       [](TChainInputs& in, TResults& r) {
                           // With a supply voltage of 0 the calculation is not done, and the
                           // results are recalculated for that.
                           in.U_RP = 0;
                           r = CalculateChain(in);
                       },
                       "При напряжении ДП 0 В расчет не выполняется"},
        ExportableCase{"OtherChain", [](TChainInputs& in, TResults&) { in.Regs.resize(4); }, "не относятся"},
        ExportableCase{"OtherChoke", [](TChainInputs& in, TResults&) { in.Choke = TChoke::R24; },
                       "не относятся"}),
    RowNames());

// The calculation watched for its progress (as the command line runs it) gives the results of the
// plain one, bit for bit: a long chain, one whose search proves little (a cancelling pair of gigaohm
// sections), one that faults, and one with no supply voltage.
struct WatchedCase {
    const char* name;
    TChainInputs (*chain)();
};

// Lets gtest print the case by its name instead of raw bytes, since the struct holds a function
// pointer.
void PrintTo(const WatchedCase& c, std::ostream* os) {
    *os << c.name;
}

class WatchedCalculation : public ::testing::TestWithParam<WatchedCase> {};

TEST_P(WatchedCalculation, GivesThePlainResults) {
    const TChainInputs in = GetParam().chain();
    TCalcProgress progress;
    // Both runs get the same time text, so logs and texts built from it can be compared exactly.
    const TResults watched = CalculateChain(in, "12:34:56", &progress);
    const TResults plain = CalculateChain(in, "12:34:56");
    // Compared by bits, so even a last-bit or sign difference caused by the watching fails.
    EXPECT_EQ(std::bit_cast<uint64_t>(watched.U_Calc), std::bit_cast<uint64_t>(plain.U_Calc));
    EXPECT_EQ(watched.StepCount, plain.StepCount);
    EXPECT_EQ(watched.Error, plain.Error);
    EXPECT_EQ(watched.Log, plain.Log);
    EXPECT_EQ(watched.SourceText, plain.SourceText);
    ASSERT_EQ(watched.Regs.size(), plain.Regs.size());
    for (size_t i = 0; i < plain.Regs.size(); ++i) {
        SCOPED_TRACE(i + 1);
        for (const auto field : {&TRegResult::RL_U, &TRegResult::RL_I, &TRegResult::RR_U, &TRegResult::RR_I})
            EXPECT_EQ(std::bit_cast<uint64_t>(watched.Regs[i].*field),
                      std::bit_cast<uint64_t>(plain.Regs[i].*field));
        EXPECT_EQ(watched.Regs[i].Text, plain.Regs[i].Text);
    }
    // Progress is required only when the plain run took steps, so the faulting and zero-voltage
    // cases may report none.
    if (plain.StepCount > 0) {
        EXPECT_GT(progress.Total(), 0) << "the run reported its progress";
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, WatchedCalculation,
                         ::testing::Values(WatchedCase{"Long", [] { return LongChain(200, false); }},
                                           WatchedCase{"CancellingPair",
                                                       [] {
                                                           TChainInputs in = EqualChain(12, 100000);
                                                           in.Choke = TChoke::R16;
                                                           // 2147483583 + (-2147483647) = -64, so the two huge
                                                           // resistances almost cancel out.
                                                           in.Regs[0] = {.RR = 2147483583,
                                                                         .RR_ENT = true,
                                                                         .RR_LEN = 1,
                                                                         .RR_DIA = 1,
                                                                         .RL_P = 0};
                                                           in.Regs[1] = {.RR = -2147483647,
                                                                         .RR_ENT = true,
                                                                         .RR_LEN = 1,
                                                                         .RR_DIA = 1,
                                                                         .RL_P = 523.0 * 100000 * 50000};
                                                           return in;
                                                       }},
                                           WatchedCase{"Faulting",
                                                       [] {
                                                           TChainInputs in = EqualChain(3, 370);
                                                           // The same faulting power as in the Exportable case.
                                                           in.Regs[1].RL_P = 1e300;
                                                           return in;
                                                       }},
                                           WatchedCase{"NoSupplyVoltage",
                                                       [] {
                                                           TChainInputs in = EqualChain(3, 370);
                                                           in.U_RP = 0;
                                                           return in;
                                                       }}),
                         RowNames());

} // namespace
} // namespace dp::test
