#include "output/report.h"

#include "calc/solver.h"
#include "output/report_canvas.h"
#include "output/report_plot.h"
#include "output/report_schematic.h"
#include "output/report_text.h"
#include "util/atomic_file.h"
#include "util/uStrUtils.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <cerrno>
#include <functional>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace dp {

namespace {

using report::TCanvas;

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// ---- The page ----------------------------------------------------------------------------------------

constexpr double kHeaderBand = 26.0; // the chain's name and the date, a rule below them
constexpr double kFooterBand = 18.0; // the page's number
constexpr double kTitlePt = 15.0;
constexpr double kHeadingPt = 11.5;
constexpr double kBodyPt = 9.0;
constexpr double kSmallPt = 7.5;
constexpr double kHeadingSpace = 8.0; // above a heading
constexpr double kParagraphGap = 3.0; // between paragraphs
constexpr double kKeyColumn = 190.0;  // width of the names of the (name, value) lines
constexpr double kRowPad = 1.6;       // above and below a table row's text
constexpr double kDefaultMarginMm = 15.0;

// A piece of a page, drawn with the canvas' origin at its top-left.
using TDraw = std::function<void(TCanvas&)>;

struct TPlaced {
    double Top;
    TDraw Draw;
};

// Lays blocks out down the pages: a block that does not fit where the page has room left starts the
// next page. What a page gets is drawn only after all pages are known, so every page can say how many
// there are.
class TFlow {
public:
    TFlow(double width, double height) : width_(width), height_(height) { pages_.emplace_back(); }

    double Width() const { return width_; }
    double Height() const { return height_; }
    double Room() const { return height_ - y_; }
    bool AtTop() const { return y_ == 0.0; }
    void NewPage() {
        pages_.emplace_back();
        y_ = 0.0;
    }
    // Places a block of height h: on this page when it fits, else on the next (a block taller than a
    // whole page is cut at the page's end).
    void Place(double h, TDraw draw) {
        if (h > Room() && !AtTop()) NewPage();
        pages_.back().push_back({y_, std::move(draw)});
        y_ += h;
    }
    // Vertical room without drawing, dropped at the top of a page.
    void Space(double h) {
        if (!AtTop()) y_ = std::min(height_, y_ + h);
    }
    // Starts a new page unless h still fits on this one.
    void KeepTogether(double h) {
        if (h > Room() && !AtTop()) NewPage();
    }
    const std::vector<std::vector<TPlaced>>& Pages() const { return pages_; }

private:
    double width_;
    double height_;
    double y_ = 0.0;
    std::vector<std::vector<TPlaced>> pages_;
};

// ---- The sections --------------------------------------------------------------------------------------

double ParagraphHeight(TCanvas& c, double pt, bool bold, const QString& text, double width) {
    c.SetFont(pt, bold);
    return c.WrappedHeight(text, width);
}

void Paragraph(TFlow& flow, TCanvas& m, const QString& text, double pt = kBodyPt, bool bold = false,
               QColor color = Qt::black, double indent = 0.0) {
    const double w = flow.Width() - indent;
    const double h = ParagraphHeight(m, pt, bold, text, w);
    flow.Place(h + kParagraphGap, [=](TCanvas& c) {
        c.SetFont(pt, bold);
        c.TextIn(indent, 0, w, h + 1, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text, color);
    });
}

double HeadingHeight(TCanvas& m) {
    m.SetFont(kHeadingPt, true);
    return m.LineSpacing() + 4.0;
}

// A heading kept on the page of what follows it (the given height of it at least).
void Heading(TFlow& flow, TCanvas& m, const QString& text, double followingHeight) {
    const double h = HeadingHeight(m);
    flow.Space(kHeadingSpace);
    flow.KeepTogether(h + followingHeight);
    flow.Place(h, [=](TCanvas& c) {
        c.SetFont(kHeadingPt, true);
        c.Text(0, 0, text);
    });
}

void NameValueLines(TFlow& flow, TCanvas& m, const std::vector<std::pair<std::string, std::string>>& lines) {
    for (const auto& [name, value] : lines) {
        const QString n = Q(name) + u':';
        const QString v = Q(value);
        const double valueWidth = flow.Width() - kKeyColumn;
        const double h = std::max(ParagraphHeight(m, kBodyPt, false, n, kKeyColumn - 6),
                                  ParagraphHeight(m, kBodyPt, true, v, valueWidth));
        flow.Place(h + 1.0, [=](TCanvas& c) {
            c.SetFont(kBodyPt);
            c.TextIn(0, 0, kKeyColumn - 6, h + 1, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, n);
            c.SetFont(kBodyPt, true);
            c.TextIn(kKeyColumn, 0, valueWidth, h + 1, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, v);
        });
    }
}

void Summary(TFlow& flow, TCanvas& m, const TReport& r) {
    m.SetFont(kTitlePt, true);
    const double titleHeight = m.LineSpacing();
    flow.Place(titleHeight + 2, [](TCanvas& c) {
        c.SetFont(kTitlePt, true);
        c.Text(0, 0, Q("Расчет дистанционного питания"));
    });
    Paragraph(flow, m, r.ChainName, kHeadingPt, false);

    m.SetFont(kBodyPt);
    Heading(flow, m, Q("Исходные данные"), m.LineSpacing() * 3);
    NameValueLines(flow, m, InputLines(r.Inputs));

    Heading(flow, m, Q("Результаты"), m.LineSpacing() * 3);
    NameValueLines(flow, m, SourceResultLines(r.Inputs, r.Results));
    flow.Space(4.0);
    const bool broken = r.Results.Verdict && r.Results.Verdict->Any();
    Paragraph(flow, m, Q(VerdictText(r.Results)), kBodyPt + 0.5, true,
              broken ? report::LimitRed() : Qt::black);
    for (const std::string& line : LimitLines(r.Results))
        Paragraph(flow, m, Q("– " + line), kBodyPt, false, Qt::black, 10.0);

    Heading(flow, m, Q("Проектные ответы"), m.LineSpacing() * 3);
    const char* marks[] = {"а) ", "б) ", "в) "};
    const std::vector<std::string> answers = DesignAnswerLines(r.Answers, r.Inputs.U_RP);
    for (size_t i = 0; i < answers.size(); ++i)
        Paragraph(flow, m, Q(std::string(i < 3 ? marks[i] : "") + answers[i]), kBodyPt, false, Qt::black,
                  0.0);

    if (!r.Results.Log.empty()) {
        Heading(flow, m, Q("Журнал расчета"), m.LineSpacing() * 2);
        for (const std::string& line : r.Results.Log) Paragraph(flow, m, Q(line), kBodyPt - 0.5);
    }
}

void Plot(TFlow& flow, TCanvas& m, const TReport& r) {
    const double h = report::PlotHeight(m, r, flow.Width());
    Heading(flow, m,
            Q(report::PlotsAlongDistance(r.Inputs) ? "Напряжения вдоль линии"
                                                   : "Напряжения регенераторов по номерам"),
            h);
    const double w = flow.Width();
    flow.Place(h, [&r, w](TCanvas& c) { report::DrawPlot(c, r, w); });
}

// The schematic's pages: each with its heading, the regenerators shared evenly among the pages and, on
// a page, among its strips.
void Schematic(TFlow& flow, TCanvas& m, const TReport& r) {
    const report::TStripLayout layout =
        report::StripLayoutFor(m, r, flow.Width(), flow.Height() - HeadingHeight(m));
    const auto pages =
        report::ShareStrips(static_cast<int>(r.Inputs.Regs.size()), layout.PerStrip, layout.PerPage);
    for (size_t page = 0; page < pages.size(); ++page) {
        if (page > 0) flow.NewPage();
        Heading(flow, m, Q(page == 0 ? "Схема" : "Схема (продолжение)"), layout.Height);
        for (const auto& [first, last] : pages[page]) {
            flow.Place(layout.Height, [&r, first, last, layout](TCanvas& c) {
                report::DrawStrip(c, r, layout, first, last);
            });
        }
    }
}

// ---- The table of regenerators ------------------------------------------------------------------------

struct TColumn {
    const char* Title;
    double Share; // of the table's width
};

constexpr TColumn kColumns[] = {
    {"№", 0.05},
    {"Сопротивление участка, Ом", 0.14},
    {"Длина участка, км", 0.10},
    {"Диаметр жилы, мм", 0.10},
    {"Мощность, Вт", 0.10},
    {"Напряжение, В", 0.12},
    {"Ток, мА", 0.10},
    {"Падение на участке, В", 0.15},
    {"Ток участка, мА", 0.14},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

// The cells of regenerator n (1-based): the inputs as entered (length and diameter only where they
// gave the resistance), the results rounded to tenths.
std::vector<QString> RowCells(const TReport& r, int n) {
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

// The table's columns and the size of its values. Every column is as wide as its share of the table
// where its values and its title's words fit so; a column that needs more takes it from the room the
// others leave. Where the page cannot hold every value at the body size, the values are set smaller,
// down to the smallest size of the report, and a value wider still breaks onto further lines.
struct TTableLayout {
    std::vector<double> Widths;
    double CellPt = kBodyPt - 0.5;
};

constexpr double kCellPad = 3.0; // left and right of a cell's text

TTableLayout LayOutTable(TCanvas& m, const std::vector<std::vector<QString>>& rows, double width) {
    TTableLayout t;
    // What each column needs at a size of the values: its widest value, its title's longest word.
    std::vector<double> words(kColumnCount, 0.0);
    m.SetFont(kSmallPt, true);
    for (int k = 0; k < kColumnCount; ++k)
        for (const QString& word : Q(kColumns[k].Title).split(u' ', Qt::SkipEmptyParts))
            words[k] = std::max(words[k], m.TextWidth(word));
    const auto needs = [&](double pt) {
        std::vector<double> need(words);
        m.SetFont(pt);
        for (const std::vector<QString>& cells : rows)
            for (int k = 0; k < kColumnCount; ++k)
                need[k] = std::max(need[k], m.TextWidth(cells[static_cast<size_t>(k)]));
        for (double& n : need) n += 2 * kCellPad;
        return need;
    };
    const auto sum = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); };

    std::vector<double> need = needs(t.CellPt);
    // The values smaller by the share they run over (the titles' words keep their size, so a second
    // try may be needed).
    const double pads = 2 * kCellPad * kColumnCount;
    for (int tries = 0; tries < 3 && sum(need) > width && t.CellPt > report::kMinTextPt; ++tries) {
        t.CellPt = std::max(report::kMinTextPt, t.CellPt * (width - pads) / (sum(need) - pads));
        need = needs(t.CellPt);
    }
    if (sum(need) > width) {
        // Too wide even so: every column in proportion to its need; the widest values break.
        for (double& n : need) n *= width / sum(need);
        t.Widths = need;
        return t;
    }
    double slack = 0.0;
    for (int k = 0; k < kColumnCount; ++k) {
        t.Widths.push_back(std::max(kColumns[k].Share * width, need[k]));
        slack += t.Widths[k] - need[k];
    }
    const double excess = sum(t.Widths) - width;
    if (excess > 0.0)
        for (int k = 0; k < kColumnCount; ++k) t.Widths[k] -= excess * (t.Widths[k] - need[k]) / slack;
    return t;
}

constexpr int kBrokenCell = Qt::AlignRight | Qt::AlignVCenter | Qt::TextWrapAnywhere;

// The height of a row of values: one line, or the lines of its most broken value.
double RowHeight(TCanvas& m, const TTableLayout& t, const std::vector<QString>& cells) {
    m.SetFont(t.CellPt);
    double h = m.LineSpacing();
    for (int k = 0; k < kColumnCount; ++k) {
        const QString& cell = cells[static_cast<size_t>(k)];
        const double w = t.Widths[static_cast<size_t>(k)] - 2 * kCellPad;
        if (m.TextWidth(cell) > w) h = std::max(h, m.WrappedHeight(cell, w, kBrokenCell));
    }
    return h + 2 * kRowPad;
}

void DrawRow(TCanvas& c, const TTableLayout& t, double height, const std::vector<QString>& cells,
             bool header) {
    const double pt = header ? kSmallPt : t.CellPt;
    c.SetFont(pt, header);
    // Every cell of a row on one baseline, a broken one in the middle of the row.
    const double baseline = (height - c.LineSpacing()) / 2 + c.Ascent();
    double x = 0.0;
    for (int k = 0; k < kColumnCount; ++k) {
        const double w = t.Widths[static_cast<size_t>(k)];
        const QString& cell = cells[static_cast<size_t>(k)];
        const double textWidth = c.TextWidth(cell);
        if (header) {
            c.TextIn(x + kCellPad, 0, w - 2 * kCellPad, height,
                     Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, cell);
        } else if (textWidth > w - 2 * kCellPad) {
            c.TextIn(x + kCellPad, 0, w - 2 * kCellPad, height, kBrokenCell, cell);
        } else {
            c.TextOnBaseline(k == 0 ? x + (w - textWidth) / 2 : x + w - kCellPad - textWidth, baseline, cell);
        }
        x += w;
    }
    const double width = x;
    c.Line(0, height, width, height, header ? 0.8 : 0.3, header ? QColor(Qt::black) : QColor(170, 170, 170));
}

void Table(TFlow& flow, TCanvas& m, const TReport& r) {
    const int count = static_cast<int>(r.Inputs.Regs.size());
    std::vector<std::vector<QString>> rows;
    for (int n = 1; n <= count; ++n) rows.push_back(RowCells(r, n));
    const TTableLayout t = LayOutTable(m, rows, flow.Width());

    std::vector<QString> titles;
    double headerHeight = 0.0;
    m.SetFont(kSmallPt, true);
    for (int k = 0; k < kColumnCount; ++k) {
        titles.push_back(Q(kColumns[k].Title));
        headerHeight = std::max(headerHeight, m.WrappedHeight(titles.back(), t.Widths[k] - 2 * kCellPad));
    }
    headerHeight += 2 * kRowPad + 2;

    const auto header = [&flow, titles, headerHeight, t] {
        flow.Place(headerHeight, [=](TCanvas& c) { DrawRow(c, t, headerHeight, titles, true); });
    };
    Heading(flow, m, Q("Регенераторы"), headerHeight + RowHeight(m, t, rows.front()));
    header();
    for (int n = 1; n <= count; ++n) {
        const std::vector<QString>& cells = rows[static_cast<size_t>(n - 1)];
        const double rowHeight = RowHeight(m, t, cells);
        if (rowHeight > flow.Room()) {
            // The header again at the top of the next page.
            flow.NewPage();
            Paragraph(flow, m, Q("Регенераторы (продолжение)"), kBodyPt, true);
            header();
        }
        flow.Place(rowHeight, [t, cells, rowHeight](TCanvas& c) { DrawRow(c, t, rowHeight, cells, false); });
    }
}

// ---- Header and footer --------------------------------------------------------------------------------

void PageFrame(TCanvas& c, const TReport& r, double width, double height, int page, int pages) {
    c.SetOrigin(0, 0);
    c.SetFont(kSmallPt + 0.5, true);
    const QString date = r.Made.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    const double dateWidth = [&] {
        c.SetFont(kSmallPt + 0.5);
        return c.TextWidth(date);
    }();
    c.SetFont(kSmallPt + 0.5, true);
    c.TextIn(0, 0, width - dateWidth - 12, c.LineSpacing(), Qt::AlignLeft | Qt::AlignTop, r.ChainName);
    c.SetFont(kSmallPt + 0.5);
    c.Text(width - dateWidth, 0, date);
    c.Line(0, kHeaderBand - 10, width, kHeaderBand - 10, 0.5, Qt::black);

    c.SetFont(kSmallPt);
    const double y = height - c.LineSpacing();
    c.Text(0, y, Q("Расчет ДП: расчет дистанционного питания"), QColor(60, 60, 60));
    const QString number = Q("страница ") + QString::number(page) + Q(" из ") + QString::number(pages);
    c.Text(width - c.TextWidth(number), y, number);
}

} // namespace

TReport MakeReport(const TChainInputs& inputs, const TResults& results, const QString& chainName,
                   const QDateTime& made) {
    TReport r{.Inputs = inputs, .Results = results, .Answers = {}, .ChainName = chainName, .Made = made};
    auto s = std::make_unique<TCalcState>();
    SetChainInputs(*s, inputs);
    r.Answers = FindDesignAnswers(*s, inputs.Choke, inputs.Is75W);
    return r;
}

int PaintReport(QPagedPaintDevice& device, const TReport& report, std::vector<report::TDrawn>* drawn) {
    QPainter painter;
    if (!painter.begin(&device)) throw std::runtime_error("the report cannot be drawn on this device");
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    TCanvas canvas(&painter, device);
    const double width = device.width() / canvas.PerPoint();
    const double height = device.height() / canvas.PerPoint();

    // Laid out first with a canvas that only measures, then drawn page by page.
    TCanvas measure(nullptr, device);
    TFlow flow(width, height - kHeaderBand - kFooterBand);
    Summary(flow, measure, report);
    Plot(flow, measure, report);
    flow.NewPage();
    Schematic(flow, measure, report);
    flow.NewPage();
    Table(flow, measure, report);

    const auto& pages = flow.Pages();
    const int count = static_cast<int>(pages.size());
    canvas.Record(drawn);
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !device.newPage()) throw std::runtime_error("the device gives no further page");
        canvas.SetPage(i + 1);
        PageFrame(canvas, report, width, height, i + 1, count);
        for (const TPlaced& item : pages[static_cast<size_t>(i)]) {
            painter.save();
            painter.setClipRect(QRectF(0, kHeaderBand * canvas.PerPoint(), device.width(),
                                       (height - kHeaderBand - kFooterBand) * canvas.PerPoint()));
            canvas.SetOrigin(0, kHeaderBand + item.Top);
            item.Draw(canvas);
            painter.restore();
        }
    }
    painter.end();
    return count;
}

QByteArray ReportPdf(const TReport& report) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setCreator(QStringLiteral("Расчет ДП"));
        pdf.setTitle(QStringLiteral("Расчет дистанционного питания: ") + report.ChainName);
        pdf.setResolution(1200);
        pdf.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                        QMarginsF(kDefaultMarginMm, kDefaultMarginMm, kDefaultMarginMm, kDefaultMarginMm),
                        QPageLayout::Millimeter));
        PaintReport(pdf, report);
    }
    return buffer.data();
}

bool SaveReportPdf(const std::string& path, const TReport& report, int* error) {
    const QByteArray pdf = ReportPdf(report);
    return ReplaceFileAtomically(path, std::string_view(pdf.constData(), static_cast<size_t>(pdf.size())),
                                 error);
}

} // namespace dp
