/*
 * Lays out and paints the report of a chain, and saves it as PDF. MakeReport gathers the inputs,
 * results and design answers into a TReport. PaintReport hands PaintPages a layout routine that
 * runs the sections in a fixed order: summary and plot, a new page, the schematic pages, a new
 * page, then the regenerator table. The sections place their blocks through TFlow, giving each
 * drawn block a height and a function that paints it. ReportPdf paints onto a PDF device, and
 * SaveReportPdf writes those bytes atomically.
 */
#include "output/report.h"

#include "calc/solver.h"
#include "output/report_canvas.h"
#include "output/report_flow.h"
#include "output/report_plot.h"
#include "output/report_schematic.h"
#include "output/report_text.h"
#include "util/atomic_file.h"
#include "util/uStrUtils.h"

#include <QFileInfo>
#include <QPagedPaintDevice>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dp {

namespace {

using report::TCanvas;
using report::TFlow;
using namespace report;

// QString::fromStdString reads the bytes as UTF-8, so Cyrillic literals and names arrive intact.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// ---- The sections --------------------------------------------------------------------------------------

void Summary(TFlow& flow, TCanvas& m, const TReport& r) {
    Title(flow, m, Q("Расчет дистанционного питания"));
    Paragraph(flow, m, r.ChainName, kHeadingPt, false);

    m.SetFont(kBodyPt);
    // Each heading gets the height that must go with it: three body lines here, the plot's height
    // in Plot, a strip's height in Schematic.
    Heading(flow, m, Q("Исходные данные"), m.LineSpacing() * 3);
    NameValueLines(flow, m, InputLines(r.Inputs));

    Heading(flow, m, Q("Результаты"), m.LineSpacing() * 3);
    NameValueLines(flow, m, SourceResultLines(r.Inputs, r.Results));
    flow.Space(4.0);
    // The verdict is red only when there is a verdict and it reports a broken limit.
    const bool broken = r.Results.Verdict && r.Results.Verdict->Any();
    Paragraph(flow, m, Q(VerdictText(r.Results)), kBodyPt + 0.5, true,
              broken ? report::LimitRed() : Qt::black);
    for (const std::string& line : LimitLines(r.Results))
        Paragraph(flow, m, Q("– " + line), kBodyPt, false, Qt::black, 10.0);

    Heading(flow, m, Q("Проектные ответы"), m.LineSpacing() * 3);
    // Only the first three answers get a letter; any further answers are printed without one.
    const char* marks[] = {"а) ", "б) ", "в) "};
    const std::vector<std::string> answers = DesignAnswerLines(r.Answers, r.Inputs.U_RP);
    for (size_t i = 0; i < answers.size(); ++i)
        Paragraph(flow, m, Q(std::string(i < 3 ? marks[i] : "") + answers[i]), kBodyPt, false, Qt::black,
                  0.0);

    // The log section is left out entirely when the log is empty.
    if (!r.Results.Log.empty()) {
        Heading(flow, m, Q("Журнал расчета"), m.LineSpacing() * 2);
        for (const std::string& line : r.Results.Log) Paragraph(flow, m, Q(line), kBodyPt - 0.5);
    }
}

void Plot(TFlow& flow, TCanvas& m, const TReport& r) {
    // The plot's height is worked out first, so the heading can be given it along with the title.
    const double h = report::PlotHeight(m, r, flow.Width());
    Heading(flow, m,
            Q(report::PlotsAlongDistance(r.Inputs) ? "Напряжения вдоль линии"
                                                   : "Напряжения регенераторов по номерам"),
            h);
    const double w = flow.Width();
    // w is captured by value and r by reference, so the report must stay alive for as long as the
    // flow may call this function.
    flow.Place(h, [&r, w](TCanvas& c) { report::DrawPlot(c, r, w); });
}

// The schematic's pages: each with its heading, the regenerators shared evenly among the pages and, on
// a page, among its strips.
void Schematic(TFlow& flow, TCanvas& m, const TReport& r) {
    // The strips get the page height minus one heading, since every schematic page starts with its
    // heading.
    const report::TStripLayout layout =
        report::StripLayoutFor(m, r, flow.Width(), flow.Height() - HeadingHeight(m));
    // For each page, ShareStrips gives a list of first and last regenerator numbers, one pair per
    // strip.
    const auto pages =
        report::ShareStrips(static_cast<int>(r.Inputs.Regs.size()), layout.PerStrip, layout.PerPage);
    for (size_t page = 0; page < pages.size(); ++page) {
        // Every page after the first starts a new page, and only the first page has the plain
        // heading.
        if (page > 0) flow.NewPage();
        Heading(flow, m, Q(page == 0 ? "Схема" : "Схема (продолжение)"), layout.Height);
        for (const auto& [first, last] : pages[page]) {
            // first, last and layout are copied into the function, so it does not depend on the
            // loop's variables.
            flow.Place(layout.Height, [&r, first, last, layout](TCanvas& c) {
                report::DrawStrip(c, r, layout, first, last);
            });
        }
    }
}

// ---- The table of regenerators ------------------------------------------------------------------------

// The cells of regenerator n (1-based): the inputs as entered (length and diameter only where they
// gave the resistance), the results rounded to tenths.
std::vector<QString> RowCells(const TReport& r, int n) {
    // n is 1-based, hence n - 1; at() throws std::out_of_range for a number beyond either list.
    const TRegInputs& in = r.Inputs.Regs.at(static_cast<size_t>(n - 1));
    const TRegResult& out = r.Results.Regs.at(static_cast<size_t>(n - 1));
    const QString none = Q("—");
    return {QString::number(n),
            QString::number(in.RR),
            in.RR_ENT ? none : Q(FormatGeneral(in.RR_LEN)),
            in.RR_ENT ? none : Q(FormatGeneral(in.RR_DIA)),
            Q(FormatGeneral(in.RL_P)),
            Q(RoundedNumber(out.RL_U, 1)),
            Q(RoundedNumber(out.RL_I * 1000.0, 1)),
            Q(RoundedNumber(out.RR_U, 1)),
            Q(RoundedNumber(out.RR_I * 1000.0, 1))};
}

void RegeneratorTable(TFlow& flow, TCanvas& m, const TReport& r) {
    // The column fractions add up to 1.00 across the nine columns; only the number column is
    // centred.
    const std::vector<report::TTableColumn> columns = {
        {Q("№"), 0.05, Qt::AlignHCenter},
        {Q("Сопротивление участка, Ом"), 0.14},
        {Q("Длина участка, км"), 0.10},
        {Q("Диаметр жилы, мм"), 0.10},
        {Q("Мощность, Вт"), 0.10},
        {Q("Напряжение, В"), 0.12},
        {Q("Ток, мА"), 0.10},
        {Q("Падение на участке, В"), 0.15},
        {Q("Ток участка, мА"), 0.14},
    };
    std::vector<std::vector<QString>> rows;
    for (int n = 1; n <= static_cast<int>(r.Inputs.Regs.size()); ++n) rows.push_back(RowCells(r, n));
    report::Table(flow, m, Q("Регенераторы"), columns, rows);
}

} // namespace

QString ReportNameOf(const QString& file) {
    // A path such as "/x/chain.old.dp" gives "chain.old", because only the last suffix is removed.
    return file.isEmpty() ? Q("Рабочая цепочка") : QFileInfo(file).completeBaseName();
}

TReport MakeReport(const TChainInputs& inputs, const TResults& results, const QString& chainName,
                   const QDateTime& made) {
    TReport r{.Inputs = inputs, .Results = results, .Answers = {}, .ChainName = chainName, .Made = made};
    // The answers come from a fresh state built from the inputs, not from the results; that state
    // lives until the end of this statement.
    r.Answers = FindDesignAnswers(*ChainState(inputs), inputs.Choke, inputs.Is75W);
    return r;
}

int PaintReport(QPagedPaintDevice& device, const TReport& report, std::vector<report::TDrawn>* drawn) {
    // PaintPages receives the layout routine and returns the page count, which becomes this
    // function's result.
    return report::PaintPages(
        device, report.ChainName, report.Made,
        [&report](report::TFlow& flow, TCanvas& measure) {
            Summary(flow, measure, report);
            Plot(flow, measure, report);
            flow.NewPage();
            Schematic(flow, measure, report);
            flow.NewPage();
            RegeneratorTable(flow, measure, report);
        },
        drawn);
}

QByteArray ReportPdf(const TReport& report) {
    return report::ReportPdfBytes(QStringLiteral("Расчет дистанционного питания: ") + report.ChainName,
                                  [&report](QPagedPaintDevice& pdf) { PaintReport(pdf, report); });
}

bool SaveReportPdf(const std::string& path, const TReport& report, int* error) {
    // The whole PDF is built in memory before any file is touched.
    const QByteArray pdf = ReportPdf(report);
    return ReplaceFileAtomically(path, std::string_view(pdf.constData(), static_cast<size_t>(pdf.size())),
                                 error);
}

} // namespace dp
