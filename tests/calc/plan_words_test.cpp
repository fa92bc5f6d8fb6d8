// The feeding plan in words: why a line has no plan, the totals and a chain's line, with the comma.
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
    const ScopedDecimalSeparator comma(',');
    TLine line;
    for (int k = 0; k < 30; ++k) line.Sections.push_back(TypedSection(0, 5.0));
    TPlanSettings p;
    p.Choke = TChoke::None;
    GetParam().Make(line, p);
    const TFeedingPlan plan = PlanFeeding(line, p);
    EXPECT_EQ(NoPlanText(plan), GetParam().Text);
    EXPECT_EQ(PlanSummaryLines(plan), std::vector<std::string>{GetParam().Text});
}

INSTANTIATE_TEST_SUITE_P(
    Lines, NoPlanWords,
    ::testing::Values(
        TNoPlanCase{
            "TooPowerful", [](TLine& l, TPlanSettings&) { l.Sections[16].Reg.RL_P = 160.0; },
            "Линию нельзя разделить на цепочки, которые питают источники до 2000 В: R17 не питает ни один "
            "из них. Даже один в цепочке, при 2000 В: источник отдает 160 Вт при номинале 150 Вт, на 10 Вт "
            "больше."},
        TNoPlanCase{"Empty", [](TLine& l, TPlanSettings&) { l.Sections.clear(); },
                    "В линии нет ни одного регенератора: планировать нечего."},
        TNoPlanCase{"TooLong", [](TLine& l, TPlanSettings&) { l.Sections.resize(10001, l.Sections[0]); },
                    "В линии больше 10000 регенераторов: план для такой линии не строится."},
        TNoPlanCase{
            "NegativePower", [](TLine& l, TPlanSettings&) { l.Sections[11].Reg.RL_P = -1.0; },
            "У R12 сопротивление участка (с дросселями) или мощность меньше нуля, а план строится только "
            "для физической линии."},
        TNoPlanCase{"NoVoltage", [](TLine&, TPlanSettings& p) { p.HighestVoltage = -5; },
                    "Наибольшее напряжение источников -5 В: оно должно быть не меньше 1 В."}),
    [](const auto& info) { return info.param.Name; });

TEST(PlanWords, TotalsAndChains) {
    const ScopedDecimalSeparator comma(',');
    TFeedingPlan plan;
    plan.Outcome = TFeedingPlan::TOutcome::Planned;
    plan.Settings.BothWays = true;
    plan.FeedingPoints = 6;
    plan.Sources = 12;
    plan.HighestU = 1738;
    plan.LineLengthKnown = true;
    plan.LineLength = 501.0;
    EXPECT_EQ(
        PlanSummaryLines(plan),
        (std::vector<std::string>{"Пунктов питания: 6, источников: 12 (пункт питает линию в обе стороны).",
                                  "Наибольшее напряжение ДП в плане: 1738 В (источники дают до 2000 В).",
                                  "Длина линии: 501 км."}));
    plan.Settings.BothWays = false;
    plan.LineLengthKnown = false;
    EXPECT_EQ(PlanSummaryLines(plan)[0], "Источников: 12 (каждый питает цепочку после себя).");
    EXPECT_EQ(PlanSummaryLines(plan).size(), 2u);

    TPlannedChain chain;
    chain.First = 26;
    chain.Last = 50;
    chain.FeedingPoint = 25;
    chain.PointDistance = 62.5;
    chain.Length = 62.44;
    chain.TotalPower = 137.5;
    chain.U_RP = 1744;
    chain.Verdict.SupplyCurrent = 0.08214;
    chain.Verdict.SupplyPower = 143;
    EXPECT_EQ(
        ChainText(chain, 200, 150),
        "R26–R50 (25 регенераторов, 62,4 км, 137,5 Вт): пункт после R25, 62,5 км, в сторону конца линии; "
        "Uдп = 1744 В, ток 82,1 мА из 210 мА, мощность 143 Вт из 150 Вт.");
    chain.First = chain.Last = chain.FeedingPoint = 200;
    chain.Direction = TFeedDirection::Backward;
    chain.Length.reset();
    chain.PointDistance.reset();
    chain.TotalPower = 5.5;
    EXPECT_EQ(ChainText(chain, 200, 75),
              "R200 (1 регенератор, 5,5 Вт): пункт в конце линии, в сторону начала линии; Uдп = 1744 В, ток "
              "82,1 мА из 210 мА, мощность 143 Вт из 75 Вт.");
    EXPECT_EQ(FeedingPointText(0, 200, 0.0), "в начале линии");
}

} // namespace
} // namespace dp::test
