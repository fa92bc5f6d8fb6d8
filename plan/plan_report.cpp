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

#include <numeric>

namespace dp {

namespace {

using namespace report;

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Regenerators on one strip of the report at most, and the strip's height in points.
constexpr int kStripRegenerators = 250;
constexpr double kStripHeight = 150.0;
constexpr double kStripGap = 10.0;

// The shares of the table's width of the columns, in their order.
constexpr double kShares[kPlanColumnCount] = {0.05, 0.18, 0.10, 0.12, 0.06, 0.08, 0.11, 0.07, 0.12, 0.11};

void Settings(TFlow& flow, TCanvas& m, const TPlanReport& r) {
    const TLine& line = r.Line;
    const int count = static_cast<int>(line.Sections.size());
    const bool lengths = count > 0 && std::all_of(line.Sections.begin(), line.Sections.end(),
                                                  [](const TLineSection& s) { return s.LengthKnown; });
    const double km = std::accumulate(line.Sections.begin(), line.Sections.end(), 0.0,
                                      [](double sum, const TLineSection& s) { return sum + s.Reg.RR_LEN; });
    const double watts = std::accumulate(line.Sections.begin(), line.Sections.end(), 0.0,
                                         [](double sum, const TLineSection& s) { return sum + s.Reg.RL_P; });
    const TPlanSettings& s = r.Plan.Settings;
    m.SetFont(kBodyPt);
    Heading(flow, m, Q("Линия и настройки плана"), m.LineSpacing() * 3);
    NameValueLines(flow, m,
                   {{"Регенераторов", std::to_string(count)},
                    {"Длина линии", lengths ? RoundedNumber(km, 1) + " км" : std::string("неизвестна")},
                    {"Мощность регенераторов", RoundedNumber(watts, 1) + " Вт"},
                    {"Мощность источников", WattsText(PowerLimit(s.Is75W))},
                    {"Дроссель ДП", ChokeName(s.Choke)},
                    {"Наибольшее напряжение источников", std::to_string(s.HighestVoltage) + " В"},
                    {"Питание", s.BothWays ? "пункт питает линию в обе стороны"
                                           : "каждый источник питает цепочку после своего пункта"}});
}

void Summary(TFlow& flow, TCanvas& m, const TPlanReport& r) {
    m.SetFont(kBodyPt);
    Heading(flow, m, Q("Итог"), m.LineSpacing() * 2);
    const bool planned = r.Plan.Outcome == TFeedingPlan::TOutcome::Planned;
    for (const std::string& line : PlanSummaryLines(r.Plan))
        Paragraph(flow, m, Q(line), kBodyPt, !planned, planned ? QColor(Qt::black) : LimitRed());
}

void Strips(TFlow& flow, TCanvas& m, const TPlanReport& r, const TStripLine& line) {
    m.SetFont(kSmallPt);
    const double caption = m.LineSpacing() + 2;
    Heading(flow, m, Q("Линия и профили напряжения"), caption + kStripHeight);
    std::vector<std::pair<int, int>> strips = PlanStrips(r.Plan, kStripRegenerators);
    if (strips.empty()) strips.push_back({0, -1}); // the line alone, its unfed regenerator marked
    for (const auto& [first, last] : strips) {
        QString text = Q("Вся линия");
        if (first <= last) {
            const TPlannedChain& a = r.Plan.Chains.at(static_cast<size_t>(first));
            const TPlannedChain& b = r.Plan.Chains.at(static_cast<size_t>(last));
            text = (first == last
                        ? Q("Цепочка ") + QString::number(first + 1)
                        : Q("Цепочки ") + QString::number(first + 1) + u'–' + QString::number(last + 1)) +
                   Q(": R") + QString::number(a.First) + Q("–R") + QString::number(b.Last);
        }
        const double width = flow.Width();
        flow.Place(caption + kStripHeight + kStripGap,
                   [&r, &line, text, first, last, caption, width](TCanvas& c) {
                       c.SetFont(kSmallPt, true);
                       c.Text(0, 0, text);
                       if (c.Painter() == nullptr) return;
                       c.SetFont(kSmallPt);
                       const TStripStyle style = PrintStripStyle(c.Font(), c.PerPoint());
                       PaintPlanStrip(*c.Painter(), c.DeviceBox(0, caption, width, kStripHeight), r.Plan,
                                      line, {.First = first, .Last = last, .Selected = -1}, style);
                   });
    }
}

void Chains(TFlow& flow, TCanvas& m, const TPlanReport& r) {
    if (r.Plan.Chains.empty()) return;
    std::vector<TTableColumn> columns;
    std::vector<TPlanColumn> shown;
    double shares = 0.0;
    for (int k = 0; k < kPlanColumnCount; ++k) {
        const auto column = static_cast<TPlanColumn>(k);
        if (!PlanColumnShown(r.Plan, column)) continue;
        shown.push_back(column);
        const bool words = column == TPlanColumn::Point || column == TPlanColumn::Direction ||
                           column == TPlanColumn::Regenerators;
        columns.push_back({PlanColumnHeading(column, TPlanFigures::Bare), kShares[k],
                           column == TPlanColumn::Number ? Qt::AlignHCenter
                           : words                       ? Qt::AlignLeft
                                                         : Qt::AlignRight});
        shares += kShares[k];
    }
    for (TTableColumn& c : columns) c.Share /= shares;
    const int regenerators = static_cast<int>(r.Line.Sections.size());
    std::vector<std::vector<QString>> rows;
    for (int n = 1; n <= static_cast<int>(r.Plan.Chains.size()); ++n) {
        std::vector<QString> cells;
        for (const TPlanColumn c : shown)
            cells.push_back(PlanCellText(r.Plan, n, c, regenerators, TPlanFigures::Bare));
        rows.push_back(std::move(cells));
    }
    Table(flow, m, Q("Цепочки"), columns, rows);
}

} // namespace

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
    const TStripLine line = StripLineOf(report.Line);
    return PaintPages(
        device, report.LineName, report.Made,
        [&](TFlow& flow, TCanvas& measure) {
            Title(flow, measure, Q("План дистанционного питания линии"));
            Paragraph(flow, measure, report.LineName, kHeadingPt, false);
            Settings(flow, measure, report);
            Summary(flow, measure, report);
            Strips(flow, measure, report, line);
            Chains(flow, measure, report);
        },
        drawn);
}

QByteArray PlanReportPdf(const TPlanReport& report) {
    return ReportPdfBytes(QStringLiteral("План дистанционного питания: ") + report.LineName,
                          [&report](QPagedPaintDevice& pdf) { PaintPlanReport(pdf, report); });
}

bool SavePlanReportPdf(const std::string& path, const TPlanReport& report, int* error) {
    const QByteArray pdf = PlanReportPdf(report);
    return ReplaceFileAtomically(path, std::string_view(pdf.constData(), static_cast<size_t>(pdf.size())),
                                 error);
}

} // namespace dp
