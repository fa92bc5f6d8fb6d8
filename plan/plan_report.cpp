/*
 * Lays out the feeding-plan report as a flow of blocks on paged devices. PaintPlanReport gives
 * PaintPages a callback that adds, in this order, the title, the line's name, the settings, the
 * summary, the strips, the points' table and the chains' table. Each helper measures with the
 * canvas m and places its blocks on flow. The strips split the chains with PlanStrips, so each
 * strip has at most kStripRegenerators regenerators, and the strip graphics go into a Place
 * callback through PaintPlanStrip. Both tables go through PlanTable, which turns column enums,
 * width shares and the cell texts of plan_columns into a report Table with bare figures.
 * PlanReportPdf and SavePlanReportPdf wrap this painting into PDF bytes and into a file replaced
 * at once.
 */
#include "plan/plan_report.h"

#include "calc/limits.h"
#include "calc/plan_words.h"
#include "calc/verdict_words.h"
#include "output/report_flow.h"
#include "plan/plan_columns.h"
#include "plan/plan_strip.h"
#include "util/atomic_file.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <functional>
#include <numeric>

namespace dp {

namespace {

using namespace report;

// Converts through QString::fromStdString, which reads the bytes as UTF-8, as the Cyrillic
// literals here need.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Regenerators on one strip of the report at most, and the strip's height in points.
constexpr int kStripRegenerators = 250;
constexpr double kStripHeight = 150.0;
// The space left below each strip, counted into the height each strip places.
constexpr double kStripGap = 10.0;

// The line's length, its stations' sections included, where every length is known.
std::string LineKm(const TLine& line) {
    // Adds every section's length and each station's own section. known starts false for a line
    // without sections, and one unknown length turns the whole answer into "неизвестна". For
    // example, sections of 10.0 and 12.3 km with a station section of 0.5 km give 22.8 rounded to
    // one decimal, followed by " км".
    double km = 0.0;
    bool known = !line.Sections.empty();
    for (const TLineSection& s : line.Sections) {
        known = known && s.LengthKnown;
        km += s.Reg.RR_LEN;
    }
    for (const TLineStation& s : line.Stations) {
        known = known && s.Section.LengthKnown;
        km += s.Section.Reg.RR_LEN;
    }
    return known ? RoundedNumber(km, 1) + " км" : std::string("неизвестна");
}

// Puts four lines about the line itself, worked out here, before the plan's settings. The
// regenerator count is the number of sections, and the power is the sum of RL_P over the sections.
void Settings(TFlow& flow, TCanvas& m, const TPlanReport& r) {
    const TLine& line = r.Line;
    const int count = static_cast<int>(line.Sections.size());
    const double watts = std::accumulate(line.Sections.begin(), line.Sections.end(), 0.0,
                                         [](double sum, const TLineSection& s) { return sum + s.Reg.RL_P; });
    m.SetFont(kBodyPt);
    Heading(flow, m, Q("Линия и настройки плана"), m.LineSpacing() * 3);
    std::vector<std::pair<std::string, std::string>> lines = {
        {"Регенераторов", std::to_string(count)},
        {"Пунктов питания в съемке", std::to_string(line.Stations.size())},
        {"Длина линии", LineKm(line)},
        {"Мощность регенераторов", RoundedNumber(watts, 1) + " Вт"},
    };
    for (const auto& setting : PlanSettingsLines(r.Plan)) lines.push_back(setting);
    NameValueLines(flow, m, lines);
}

// Draws each summary line as its own paragraph; without a plan, the fifth argument is set and the
// text is in LimitRed.
void Summary(TFlow& flow, TCanvas& m, const TPlanReport& r) {
    m.SetFont(kBodyPt);
    Heading(flow, m, Q("Итог"), m.LineSpacing() * 2);
    const bool planned = r.Plan.Outcome == TFeedingPlan::TOutcome::Planned;
    for (const std::string& line : PlanSummaryLines(r.Plan))
        Paragraph(flow, m, Q(line), kBodyPt, !planned, planned ? QColor(Qt::black) : LimitRed());
}

// Makes the caption a line of small text plus 2 points. The heading asks for the height of one
// caption and strip, the same as the first Place below.
void Strips(TFlow& flow, TCanvas& m, const TPlanReport& r, const TStripLine& line) {
    m.SetFont(kSmallPt);
    const double caption = m.LineSpacing() + 2;
    Heading(flow, m, Q("Линия и профили напряжения"), caption + kStripHeight);
    std::vector<std::pair<int, int>> strips = PlanStrips(r.Plan, kStripRegenerators);
    // Uses {0, -1} so that first > last, which makes PaintPlanStrip span the whole line and mark
    // the regenerator no source feeds.
    if (strips.empty()) strips.push_back({0, -1}); // the line alone, its unfed regenerator marked
    for (const auto& [first, last] : strips) {
        QString text = Q("Вся линия");
        // Builds the caption from 1-based chain numbers and the outer regenerators. For example,
        // chains 0 to 2 running from R1 to R75 give "Цепочки 1–3: R1–R75", and one chain alone
        // gives "Цепочка n".
        if (first <= last) {
            const TPlannedChain& a = r.Plan.Chains.at(static_cast<size_t>(first));
            const TPlannedChain& b = r.Plan.Chains.at(static_cast<size_t>(last));
            text = (first == last
                        ? Q("Цепочка ") + QString::number(first + 1)
                        : Q("Цепочки ") + QString::number(first + 1) + u'–' + QString::number(last + 1)) +
                   Q(": R") + QString::number(a.First) + Q("–R") + QString::number(b.Last);
        }
        // Takes the width before the callback, and the callback copies the text and the numbers by
        // value. It keeps r and line by reference, so both must outlive the painting that
        // PaintPages does.
        const double width = flow.Width();
        flow.Place(caption + kStripHeight + kStripGap,
                   [&r, &line, text, first, last, caption, width](TCanvas& c) {
                       c.SetFont(kSmallPt, true);
                       c.Text(0, 0, text);
                       // The callback can get a canvas without a painter; then only the caption
                       // passes through the canvas, and the strip graphics are skipped.
                       if (c.Painter() == nullptr) return;
                       c.SetFont(kSmallPt);
                       // Takes the canvas' device units per point as the style's unit, so the
                       // strip's sizes, given in points, scale to the device. Selected -1
                       // highlights no chain.
                       const TStripStyle style = PrintStripStyle(c.Font(), c.PerPoint());
                       PaintPlanStrip(*c.Painter(), c.DeviceBox(0, caption, width, kStripHeight), r.Plan,
                                      line, {.First = first, .Last = last, .Selected = -1}, style);
                   });
    }
}

// A table of the plan under a heading: the columns given, each with its share of the width, figures to
// the right and words to the left, one row per item.
template <class TColumn>
void PlanTable(TFlow& flow, TCanvas& m, const QString& heading,
               const std::vector<std::pair<TColumn, double>>& shown, int count,
               const std::function<QString(TColumn)>& title, const std::function<bool(TColumn)>& words,
               const std::function<QString(int, TColumn)>& cell) {
    // Leaves out the whole table, heading included, when there are no rows.
    if (count == 0) return;
    std::vector<TTableColumn> columns;
    double shares = 0.0;
    // Divides the shares by their sum, so the shares of the shown columns need not add up to 1.
    // For example, the points' table without Before and BeforeVoltage has 0.05+0.35+0.18+0.12 =
    // 0.70, so Place gets 0.35/0.70 = half the width.
    for (const auto& [column, share] : shown) shares += share;
    // Centres the column whose enum value is 0 (the number), aligns word columns left and the
    // others right.
    for (const auto& [column, share] : shown)
        columns.push_back({title(column), share / shares,
                           static_cast<int>(column) == 0 ? Qt::AlignHCenter
                           : words(column)               ? Qt::AlignLeft
                                                         : Qt::AlignRight});
    std::vector<std::vector<QString>> rows;
    // Numbers the rows from 1 because PlanCellText and PointCellText take 1-based numbers.
    for (int n = 1; n <= count; ++n) {
        std::vector<QString> cells;
        for (const auto& [column, share] : shown) cells.push_back(cell(n, column));
        rows.push_back(std::move(cells));
    }
    Table(flow, m, heading, columns, rows);
}

// The chains, where and which way each is fed being the points' table's: their figures, what limits
// them and their lowest regenerator voltage.
void Chains(TFlow& flow, TCanvas& m, const TPlanReport& r) {
    using C = TPlanColumn;
    // These shares add up to 0.94; PlanTable scales them to the full width.
    const std::vector<std::pair<C, double>> shown = {
        {C::Number, 0.04}, {C::Regenerators, 0.12}, {C::Count, 0.05},   {C::Length, 0.07},
        {C::Power, 0.09},  {C::Voltage, 0.06},      {C::Current, 0.09}, {C::SourcePower, 0.11},
        {C::Limit, 0.18},  {C::Lowest, 0.13}};
    PlanTable<C>(
        flow, m, Q("Цепочки"), shown, static_cast<int>(r.Plan.Chains.size()),
        [](C c) { return PlanColumnHeading(c, TPlanFigures::Bare); },
        [](C c) { return c == C::Regenerators || c == C::Limit; },
        [&](int n, C c) { return PlanCellText(r.Plan, n, c, TPlanFigures::Bare); });
}

// A row per feeding point: where it stands and the chains it feeds on either side.
void Points(TFlow& flow, TCanvas& m, const TPlanReport& r) {
    using C = TPointColumn;
    std::vector<std::pair<C, double>> shown;
    // Keeps only the columns PointColumnShown allows for this plan, with their shares, so one-way
    // plans drop the "before" side.
    for (const auto& [column, share] : std::vector<std::pair<C, double>>{{C::Number, 0.05},
                                                                         {C::Place, 0.35},
                                                                         {C::Before, 0.18},
                                                                         {C::BeforeVoltage, 0.12},
                                                                         {C::After, 0.18},
                                                                         {C::AfterVoltage, 0.12}})
        if (PointColumnShown(r.Plan, column)) shown.push_back({column, share});
    PlanTable<C>(
        flow, m, Q("Пункты питания"), shown, static_cast<int>(r.Plan.Points.size()),
        [](C c) { return PointColumnHeading(c, TPlanFigures::Bare); },
        [](C c) { return c == C::Place || c == C::Before || c == C::After; },
        [&](int n, C c) { return PointCellText(r.Plan, n, c, TPlanFigures::Bare); });
}

} // namespace

// Groups the chains greedily. Each strip takes its first chain whatever its size, so a chain
// longer than perStrip still gets a strip of its own; the next chains join while the running total
// stays at or below perStrip. For example, with perStrip 250 and chains of 120, 100 and 60
// regenerators, 120+100 = 220 fits and 280 does not, which gives {0,1} and {2,2}. A plan without
// chains gives no strips.
std::vector<std::pair<int, int>> PlanStrips(const TFeedingPlan& plan, int perStrip) {
    std::vector<std::pair<int, int>> strips;
    const int count = static_cast<int>(plan.Chains.size());
    for (int first = 0; first < count;) {
        int last = first;
        int regenerators = plan.Chains[static_cast<size_t>(first)].Count();
        while (last + 1 < count &&
               regenerators + plan.Chains[static_cast<size_t>(last + 1)].Count() <= perStrip)
            regenerators += plan.Chains[static_cast<size_t>(++last)].Count();
        strips.push_back({first, last});
        first = last + 1;
    }
    return strips;
}

int PaintPlanReport(QPagedPaintDevice& device, const TPlanReport& report,
                    std::vector<report::TDrawn>* drawn) {
    // Builds the strip's positions once; every strip callback uses this local by reference while
    // PaintPages runs.
    const TStripLine line = StripLineOf(report.Line);
    // Returns the page count PaintPages gives, after the flow has taken the blocks in the order
    // listed.
    return PaintPages(
        device, report.LineName, report.Made,
        [&](TFlow& flow, TCanvas& measure) {
            Title(flow, measure, Q("План дистанционного питания линии"));
            Paragraph(flow, measure, report.LineName, kHeadingPt, false);
            Settings(flow, measure, report);
            Summary(flow, measure, report);
            Strips(flow, measure, report, line);
            Points(flow, measure, report);
            Chains(flow, measure, report);
        },
        drawn);
}

QByteArray PlanReportPdf(const TPlanReport& report) {
    // Passes the title and a painter callback; the callback's page count is dropped because only
    // the bytes are needed.
    return ReportPdfBytes(QStringLiteral("План дистанционного питания: ") + report.LineName,
                          [&report](QPagedPaintDevice& pdf) { PaintPlanReport(pdf, report); });
}

bool SavePlanReportPdf(const std::string& path, const TPlanReport& report, int* error) {
    // Builds all the bytes in memory first, then writes them through a view of the QByteArray's
    // data, which stays alive for the call.
    const QByteArray pdf = PlanReportPdf(report);
    return ReplaceFileAtomically(path, std::string_view(pdf.constData(), static_cast<size_t>(pdf.size())),
                                 error);
}

} // namespace dp
