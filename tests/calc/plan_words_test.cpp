// The feeding plan in words: why a line has no plan, the places of its points, its totals, a chain's line
// and its caption, with the comma.
#include "calc/plan_words.h"
#include "tests/support/lines.h"
#include "tests/support/scoped_separator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace dp::test {
namespace {

struct TNoPlanCase {
    std::string Name;
    std::function<void(TLine&, TPlanSettings&)> Make;
    std::string Text;
};

void PrintTo(const TNoPlanCase& c, std::ostream* os) {
    *os << c.Name;
}

class NoPlanWords : public ::testing::TestWithParam<TNoPlanCase> {};

TEST_P(NoPlanWords, SayWhy) {
    // The expected texts write decimals with a comma, so the comma is set as the separator for the
    // whole test.
    const ScopedDecimalSeparator comma(',');
    TLine line;
    // The base line has 30 equal sections, and section k is regenerator R(k+1): the cases edit
    // Sections[16] and Sections[11], and the texts name R17 and R12.
    for (int k = 0; k < 30; ++k) line.Sections.push_back(TypedSection(0, 5.0));
    TPlanSettings p;
    // The base settings come before Make, so a case may still override any of them, as the margin
    // and voltage cases do.
    p.Choke = TChoke::None;
    // Make changes only the line or the settings that its case is about. Everything else stays at
    // the base, so each expected text names a single cause.
    GetParam().Make(line, p);
    const TFeedingPlan plan = PlanFeeding(line, p);
    EXPECT_EQ(NoPlanText(plan), GetParam().Text);
    // When planning fails, the summary is nothing but the reason, as a single line.
    EXPECT_EQ(PlanSummaryLines(plan), std::vector<std::string>{GetParam().Text});
}

// The last argument gives each instance its Name as the test name, so a failure reads as, for
// example, Lines/NoPlanWords.SayWhy/Empty.
INSTANTIATE_TEST_SUITE_P(
    Lines, NoPlanWords,
    ::testing::Values(
        TNoPlanCase{
            "TooPowerful", [](TLine& l, TPlanSettings&) { l.Sections[16].Reg.RL_P = 160.0; },
            "Линию нельзя разделить на цепочки, которые питают источники до 2000 В: R17 не питает ни один "
            "из них. Даже один в цепочке, при 2000 В: источник отдает 160 Вт при номинале 150 Вт, на 10 Вт "
            "больше."},
        TNoPlanCase{"BeyondTheMargin",
                    [](TLine& l, TPlanSettings& p) {
                        // 140 W is under the 150 W rating, so only the margin rules R17 out. With
                        // 10 %, 150 × 0.9 = 135 W is the most allowed, which is the figure the
                        // expected text quotes.
                        l.Sections[16].Reg.RL_P = 140.0;
                        p.PowerMargin = 10.0;
                    },
                    "Линию нельзя разделить на цепочки, которые питают источники до 2000 В: R17 не питает ни "
                    "один из них. Даже один в цепочке, при 2000 В: источник отдает 140 Вт, а с запасом 10 % "
                    "допустимо не больше 135 Вт."},
        TNoPlanCase{"Empty", [](TLine& l, TPlanSettings&) { l.Sections.clear(); },
                    "В линии нет ни одного регенератора: планировать нечего."},
        TNoPlanCase{"TooLong", [](TLine& l, TPlanSettings&) { l.Sections.resize(10001, l.Sections[0]); },
                    "В линии больше 10000 регенераторов: план для такой линии не строится."},
        TNoPlanCase{"NegativePower", [](TLine& l, TPlanSettings&) { l.Sections[11].Reg.RL_P = -1.0; },
                    "У R12 сопротивление участка или мощность меньше нуля (или сопротивление вне допустимого "
                    "диапазона), а план строится только для физической линии."},
        TNoPlanCase{"StationsSection",
                    [](TLine& l, TPlanSettings&) {
                        // The section up to this station has resistance -3. The reason then names
                        // the section by the station that ends it, not by a regenerator.
                        l.Stations.push_back(Station(4, "ОУП Тверь", TypedSection(-3, 0.0)));
                    },
                    "У участка до пункта ОУП Тверь сопротивление меньше нуля (или сопротивление вне "
                    "допустимого диапазона), а план строится только для физической линии."},
        TNoPlanCase{"BadMargin", [](TLine&, TPlanSettings& p) { p.CurrentMargin = 100.0; },
                    "Запас по мощности и по току задается от 0 до 100 % (не включая 100), а не 0 % и 100 %."},
        TNoPlanCase{"NoVoltage", [](TLine&, TPlanSettings& p) { p.HighestVoltage = -5; },
                    "Наибольшее напряжение источников -5 В: оно должно быть не меньше 1 В."}),
    [](const auto& info) { return info.param.Name; });

// Where a point stands, with its distance where it is known: the line's end with its own.
struct TPlaceCase {
    std::string Name;
    // Distance is optional. When it is left unset, the text stops at the place's name, as
    // EndUnknown and AfterATypedSection show.
    TFeedingPlace Place;
    std::string Text;
};

void PrintTo(const TPlaceCase& c, std::ostream* os) {
    *os << c.Name;
}

class PlaceWords : public ::testing::TestWithParam<TPlaceCase> {};

TEST_P(PlaceWords, NameThePlaceAndItsDistance) {
    const ScopedDecimalSeparator comma(',');
    // A distance is written with at most one decimal, and a whole number with none: 62.54 becomes
    // "62,5", while 501.0 and 14.0 become "501" and "14".
    EXPECT_EQ(PlaceText(GetParam().Place), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Places, PlaceWords,
    ::testing::Values(
        TPlaceCase{"Start", {.Kind = TPlaceKind::LineStart, .Distance = 0.0}, "начало линии"},
        TPlaceCase{
            "End", {.Kind = TPlaceKind::LineEnd, .After = 200, .Distance = 501.0}, "конец линии, 501 км"},
        TPlaceCase{"EndUnknown", {.Kind = TPlaceKind::LineEnd, .After = 200}, "конец линии"},
        TPlaceCase{
            "Station",
            {.Kind = TPlaceKind::Station, .After = 25, .Station = 2, .Name = "ОУП Тверь", .Distance = 62.54},
            "ОУП Тверь, 62,5 км"},
        TPlaceCase{"Anywhere",
                   {.Kind = TPlaceKind::Regenerator, .After = 25, .Distance = 62.5},
                   "после R25, 62,5 км"},
        TPlaceCase{"AfterATypedSection", {.Kind = TPlaceKind::Regenerator, .After = 25}, "после R25"},
        TPlaceCase{"New",
                   {.Kind = TPlaceKind::Regenerator, .After = 7, .New = true, .Distance = 14.0},
                   "новый пункт после R7, 14 км"}),
    [](const auto& info) { return info.param.Name; });

// A plan of two points both ways: a station feeding back and forth, and the line's end.
TFeedingPlan TwoPoints() {
    TFeedingPlan plan;
    plan.Outcome = TFeedingPlan::TOutcome::Planned;
    plan.Settings.BothWays = true;
    plan.AtStations = true;
    // Point 0 is the station that ends chain 0 and starts chain 1. Point 1 is the line's end,
    // which only ends chain 2.
    plan.Points = {{.Kind = TPlaceKind::Station,
                    .After = 25,
                    .Station = 0,
                    .Name = "ОУП Тверь",
                    .Distance = 62.5,
                    .ChainBefore = 0,
                    .ChainAfter = 1},
                   {.Kind = TPlaceKind::LineEnd, .After = 60, .ChainBefore = 2}};
    // Chain 0 runs backward over R1–R25 with figures from the test support. The other two chains
    // are copies of it, so all three report the same voltage, current and power.
    TPlannedChain back = ChainOfFigures(TFeedDirection::Backward, 1, 25);
    TPlannedChain forward = back;
    forward.Direction = TFeedDirection::Forward;
    forward.First = 26;
    forward.Last = 40;
    // With no length set, chain 1's text leaves out its kilometres and keeps only its count and
    // power.
    forward.Length.reset();
    forward.Limit = TChainLimit::StretchEnd;
    // The lowest-voltage regenerator is named in the chain's text, here "у R40".
    forward.LowestRegenerator = 40;
    TPlannedChain last = back;
    // Point 1 is the line's end, so this chain's caption reads "от конца линии".
    last.Point = 1;
    last.First = 41;
    last.Last = 60;
    last.Limit = TChainLimit::PowerMargin;
    plan.Chains = {back, forward, last};
    plan.FeedingPoints = 2;
    plan.Sources = 3;
    // HighestU is quoted both in the summary and as each chain's Uдп.
    plan.HighestU = 1744;
    plan.SourcePower = 429;
    plan.LineLengthKnown = true;
    plan.LineLength = 150.0;
    return plan;
}

TEST(PlanWords, TotalsChainsAndCaptions) {
    const ScopedDecimalSeparator comma(',');
    TFeedingPlan plan = TwoPoints();
    EXPECT_EQ(
        PlanSummaryLines(plan),
        (std::vector<std::string>{"Пунктов питания: 2, источников: 3 (пункт питает линию в обе стороны).",
                                  "Наибольшее напряжение ДП в плане: 1744 В (источники дают до 2000 В).",
                                  "Мощность всех источников: 429 Вт.", "Длина линии: 150 км."}));
    // The chain text gives the count, length and load first, then the point and direction, then
    // the source figures and the limit. It ends with the lowest voltage and where it falls.
    EXPECT_EQ(
        ChainText(plan, 0),
        "R1–R25 (25 регенераторов, 62,4 км, 137,5 Вт): пункт ОУП Тверь, 62,5 км, к началу линии; Uдп = 1744 "
        "В, ток 82,1 мА из 210 мА, мощность 143 Вт из 150 Вт; ограничивает: мощность источника; "
        "наименьшее напряжение 612,3 В у R1.");
    // Is75W changes only the rated power in the text: the same 143 W is now set against 75 W.
    plan.Settings.Is75W = true;
    EXPECT_EQ(
        ChainText(plan, 1),
        "R26–R40 (15 регенераторов, 137,5 Вт): пункт ОУП Тверь, 62,5 км, к концу линии; Uдп = 1744 В, ток "
        "82,1 мА из 210 мА, мощность 143 Вт из 75 Вт; ограничивает: конец участка; наименьшее напряжение "
        "612,3 В у R40.");
    // Captions from the source outward.
    EXPECT_EQ(ChainCaption(plan, 0), "R25–R1, от ОУП Тверь");
    // A forward chain is captioned in rising order. Backward chains, like 0 and 2, run from their
    // highest regenerator down.
    EXPECT_EQ(ChainCaption(plan, 1), "R26–R40, от ОУП Тверь");
    EXPECT_EQ(ChainCaption(plan, 2), "R60–R41, от конца линии");
    // Only the point changes, yet the caption follows it, naming a new point after R25 instead of
    // the station.
    plan.Points[0] = {.Kind = TPlaceKind::Regenerator, .After = 25, .New = true};
    EXPECT_EQ(ChainCaption(plan, 1), "R26–R40, от нового пункта после R25");
    // Feeding one way changes the first summary line. Once the length is unknown, its line is
    // dropped, leaving three lines.
    plan.Settings.BothWays = false;
    plan.LineLengthKnown = false;
    EXPECT_EQ(PlanSummaryLines(plan)[0], "Источников: 3 (каждый питает цепочку после себя).");
    EXPECT_EQ(PlanSummaryLines(plan).size(), 3u);
}

// Each case pairs a limit with the phrase that the chain text prints after "ограничивает:".
struct TLimitCase {
    std::string Name;
    TChainLimit Limit;
    std::string Text;
};

void PrintTo(const TLimitCase& c, std::ostream* os) {
    *os << c.Name;
}

class LimitWords : public ::testing::TestWithParam<TLimitCase> {};

// LimitText needs no comma separator, since none of these phrases has a decimal. Even the
// Regenerators limit prints a whole count, "200 регенераторов".
TEST_P(LimitWords, NameWhatLimitsAChain) {
    EXPECT_EQ(LimitText(GetParam().Limit), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, LimitWords,
    ::testing::Values(TLimitCase{"StretchEnd", TChainLimit::StretchEnd, "конец участка"},
                      TLimitCase{"Regenerators", TChainLimit::Regenerators, "200 регенераторов"},
                      TLimitCase{"SourcePower", TChainLimit::SourcePower, "мощность источника"},
                      TLimitCase{"SourceCurrent", TChainLimit::SourceCurrent, "ток источника"},
                      TLimitCase{"NeededVoltage", TChainLimit::NeededVoltage, "требуемое напряжение"},
                      TLimitCase{"HighestVoltage", TChainLimit::HighestVoltage, "наибольшее Uдп плана"},
                      TLimitCase{"PowerMargin", TChainLimit::PowerMargin, "запас по мощности"},
                      TLimitCase{"CurrentMargin", TChainLimit::CurrentMargin, "запас по току"}),
    [](const auto& info) { return info.param.Name; });

} // namespace
} // namespace dp::test
