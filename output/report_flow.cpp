/*
 * Lays report content out on pages in two passes, then paints the pages. Paragraph, Title,
 * Heading, NameValueLines and Table measure each block on a measuring canvas. They then hand
 * TFlow::Place a closure that redraws the block later with its origin at the block's top-left.
 * Those closures run only after layout has returned, so they capture their text, sizes and table
 * layout by value. PaintPages runs the layout callback once against a canvas that only measures,
 * so the page count is known. It then draws each page's frame and its placed items, shifted below
 * the header band and clipped to the body. ReportPdfBytes supplies an A4 PDF device held in memory
 * for such painting.
 */
#include "output/report_flow.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace dp::report {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

constexpr double kRowPad = 1.6; // above and below a table row's text

// The report name is bold and the date regular, so the date's width is measured in the regular
// font. The name is then confined to the width left of the date minus a 12-point gap, and the rule
// sits 16 points down, inside the 26-point header band.
void PageFrame(TCanvas& c, const QString& name, const QDateTime& made, double width, double height, int page,
               int pages) {
    c.SetOrigin(0, 0);
    c.SetFont(kSmallPt + 0.5, true);
    const QString date = made.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    const double dateWidth = [&] {
        c.SetFont(kSmallPt + 0.5);
        return c.TextWidth(date);
    }();
    c.SetFont(kSmallPt + 0.5, true);
    c.TextIn(0, 0, width - dateWidth - 12, c.LineSpacing(), Qt::AlignLeft | Qt::AlignTop, name);
    c.SetFont(kSmallPt + 0.5);
    c.Text(width - dateWidth, 0, date);
    c.Line(0, kHeaderBand - 10, width, kHeaderBand - 10, 0.5, Qt::black);

    c.SetFont(kSmallPt);
    // The footer text sits on the last line the page height allows, which falls in the footer band
    // below the flow's area.
    const double y = height - c.LineSpacing();
    c.Text(0, y, Q("Расчет ДП: расчет дистанционного питания"), QColor(60, 60, 60));
    const QString number = Q("страница ") + QString::number(page) + Q(" из ") + QString::number(pages);
    c.Text(width - c.TextWidth(number), y, number);
}

} // namespace

double ParagraphHeight(TCanvas& c, double pt, bool bold, const QString& text, double width) {
    c.SetFont(pt, bold);
    return c.WrappedHeight(text, width);
}

void Paragraph(TFlow& flow, TCanvas& m, const QString& text, double pt, bool bold, QColor color,
               double indent) {
    // The height is measured at the width the indent leaves, and the paragraph gap is placed below
    // the text as part of the same block.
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

// The space is added before the keep-together check: if the check starts a new page, the space is
// dropped with the reset of y. For example, with 30 points of room, a heading of about 18 points
// and 40 points following, 58 > 30 moves the heading to the next page.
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
        // A row is as tall as the taller of its wrapped parts: the name in 184 points (the key
        // column less a 6-point gap before the value), and the bold value in the width right of
        // the key column.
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

void Title(TFlow& flow, TCanvas& m, const QString& text) {
    m.SetFont(kTitlePt, true);
    const double titleHeight = m.LineSpacing();
    // The two extra points separate the title from the next block.
    flow.Place(titleHeight + 2, [text](TCanvas& c) {
        c.SetFont(kTitlePt, true);
        c.Text(0, 0, text);
    });
}

namespace {

// The table's columns and the size of its values.
struct TTableLayout {
    std::vector<double> Widths;
    double CellPt = kBodyPt - 0.5;
};

constexpr double kCellPad = 3.0; // left and right of a cell's text

// Each column's minimum is its title's longest word in small bold type. needs() widens that to the
// widest cell value at a given size and adds the cell padding on both sides.
TTableLayout LayOutTable(TCanvas& m, const std::vector<TTableColumn>& columns,
                         const std::vector<std::vector<QString>>& rows, double width) {
    const int count = static_cast<int>(columns.size());
    TTableLayout t;
    // What each column needs at a size of the values: its widest value, its title's longest word.
    std::vector<double> words(count, 0.0);
    m.SetFont(kSmallPt, true);
    for (int k = 0; k < count; ++k)
        for (const QString& word : columns[static_cast<size_t>(k)].Title.split(u' ', Qt::SkipEmptyParts))
            words[k] = std::max(words[k], m.TextWidth(word));
    const auto needs = [&](double pt) {
        std::vector<double> need(words);
        m.SetFont(pt);
        for (const std::vector<QString>& cells : rows)
            for (int k = 0; k < count; ++k)
                need[k] = std::max(need[k], m.TextWidth(cells[static_cast<size_t>(k)]));
        for (double& n : need) n += 2 * kCellPad;
        return need;
    };
    const auto sum = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); };

    std::vector<double> need = needs(t.CellPt);
    // The values smaller by the share they run over (the titles' words keep their size, so a second
    // try may be needed).
    const double pads = 2 * kCellPad * count;
    // Each pass scales the value size by the text room over the needed text width. For example, a
    // width of 500 with 5 columns (30 points of padding) and needs summing to 600 gives 470/570 ≈
    // 0.82, so 8.5 pt becomes about 7.0 pt. The size never goes below kMinTextPt, and there are at
    // most three passes.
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
    // Each column takes the larger of its share and its need; slack is how much the columns exceed
    // their needs. The overrun is taken back in proportion to each column's slack. For example,
    // shares of 0.5 of 500 with needs of 100 and 300 give 250 and 300. The overrun of 50 is all
    // taken from the first column, giving 200 and 300. The overrun is positive only if some column
    // was widened past its need, so slack is then above zero.
    double slack = 0.0;
    for (int k = 0; k < count; ++k) {
        t.Widths.push_back(std::max(columns[static_cast<size_t>(k)].Share * width, need[k]));
        slack += t.Widths[k] - need[k];
    }
    const double excess = sum(t.Widths) - width;
    if (excess > 0.0)
        for (int k = 0; k < count; ++k) t.Widths[k] -= excess * (t.Widths[k] - need[k]) / slack;
    return t;
}

constexpr int kBrokenCell = Qt::AlignRight | Qt::AlignVCenter | Qt::TextWrapAnywhere;

// The height of a row of values: one line, or the lines of its most broken value.
double RowHeight(TCanvas& m, const TTableLayout& t, const std::vector<QString>& cells) {
    const int count = static_cast<int>(cells.size());
    m.SetFont(t.CellPt);
    // The row is one line tall unless a value is wider than its column's text room; in that case
    // it is as tall as that value wrapped anywhere. 1.6 points of padding are added above and
    // below.
    double h = m.LineSpacing();
    for (int k = 0; k < count; ++k) {
        const QString& cell = cells[static_cast<size_t>(k)];
        const double w = t.Widths[static_cast<size_t>(k)] - 2 * kCellPad;
        if (m.TextWidth(cell) > w) h = std::max(h, m.WrappedHeight(cell, w, kBrokenCell));
    }
    return h + 2 * kRowPad;
}

void DrawRow(TCanvas& c, const TTableLayout& t, const std::vector<TTableColumn>& columns, double height,
             const std::vector<QString>& cells, bool header) {
    const int count = static_cast<int>(cells.size());
    // The header uses small bold type; body rows use the layout's value size.
    const double pt = header ? kSmallPt : t.CellPt;
    c.SetFont(pt, header);
    // Every cell of a row on one baseline, a broken one in the middle of the row.
    const double baseline = (height - c.LineSpacing()) / 2 + c.Ascent();
    double x = 0.0;
    for (int k = 0; k < count; ++k) {
        const double w = t.Widths[static_cast<size_t>(k)];
        const QString& cell = cells[static_cast<size_t>(k)];
        const double textWidth = c.TextWidth(cell);
        if (header) {
            c.TextIn(x + kCellPad, 0, w - 2 * kCellPad, height,
                     Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, cell);
        } else if (textWidth > w - 2 * kCellPad) {
            c.TextIn(x + kCellPad, 0, w - 2 * kCellPad, height, kBrokenCell, cell);
        } else {
            const Qt::Alignment align = columns[static_cast<size_t>(k)].Align;
            // Centring is tested first and left alignment second; every other alignment, including
            // the default right, falls to the right edge.
            const double left = align & Qt::AlignHCenter ? x + (w - textWidth) / 2
                                : align & Qt::AlignLeft  ? x + kCellPad
                                                         : x + w - kCellPad - textWidth;
            c.TextOnBaseline(left, baseline, cell);
        }
        x += w;
    }
    const double width = x;
    // The rule under the header is heavier and black; the rule under each body row is thin and
    // grey.
    c.Line(0, height, width, height, header ? 0.8 : 0.3, header ? QColor(Qt::black) : QColor(170, 170, 170));
}

} // namespace

void Table(TFlow& flow, TCanvas& m, const QString& heading, const std::vector<TTableColumn>& columns,
           const std::vector<std::vector<QString>>& rows) {
    // An empty table produces nothing, not even its heading.
    if (rows.empty()) return;
    const int count = static_cast<int>(columns.size());
    const TTableLayout t = LayOutTable(m, columns, rows, flow.Width());

    std::vector<QString> titles;
    double headerHeight = 0.0;
    m.SetFont(kSmallPt, true);
    for (int k = 0; k < count; ++k) {
        titles.push_back(columns[static_cast<size_t>(k)].Title);
        headerHeight = std::max(headerHeight, m.WrappedHeight(titles.back(), t.Widths[k] - 2 * kCellPad));
    }
    // The header is the tallest wrapped title plus the row padding and two further points.
    headerHeight += 2 * kRowPad + 2;

    const auto header = [&flow, titles, headerHeight, t, columns] {
        flow.Place(headerHeight, [=](TCanvas& c) { DrawRow(c, t, columns, headerHeight, titles, true); });
    };
    // The heading is kept on the page that also holds the header and the first row.
    Heading(flow, m, heading, headerHeight + RowHeight(m, t, rows.front()));
    header();
    for (const std::vector<QString>& cells : rows) {
        const double rowHeight = RowHeight(m, t, cells);
        // Place alone would move the row to a new page without a header, so the break is made
        // here. It adds a bold "continued" line and repeats the header. A row taller than a whole
        // page still goes on the fresh page and is cut at its end.
        if (rowHeight > flow.Room()) {
            // The header again at the top of the next page.
            flow.NewPage();
            Paragraph(flow, m, heading + QStringLiteral(" (продолжение)"), kBodyPt, true);
            header();
        }
        flow.Place(rowHeight, [t, columns, cells, rowHeight](TCanvas& c) {
            DrawRow(c, t, columns, rowHeight, cells, false);
        });
    }
}

int PaintPages(QPagedPaintDevice& device, const QString& name, const QDateTime& made,
               const std::function<void(TFlow&, TCanvas&)>& layout, std::vector<TDrawn>* drawn) {
    QPainter painter;
    if (!painter.begin(&device)) throw std::runtime_error("the report cannot be drawn on this device");
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    TCanvas canvas(&painter, device);
    // The device's size in pixels is turned into points, the unit of the whole layout.
    const double width = device.width() / canvas.PerPoint();
    const double height = device.height() / canvas.PerPoint();

    // Laid out first with a canvas that only measures, then drawn page by page.
    TCanvas measure(nullptr, device);
    // The flow gets only the body height between the header and footer bands.
    TFlow flow(width, height - kHeaderBand - kFooterBand);
    layout(flow, measure);

    const auto& pages = flow.Pages();
    const int count = static_cast<int>(pages.size());
    canvas.Record(drawn);
    for (int i = 0; i < count; ++i) {
        // The first page comes with the device, so newPage is asked only from the second page on.
        if (i > 0 && !device.newPage()) throw std::runtime_error("the device gives no further page");
        canvas.SetPage(i + 1);
        PageFrame(canvas, name, made, width, height, i + 1, count);
        for (const TPlaced& item : pages[static_cast<size_t>(i)]) {
            // The clip is set per item, in device pixels, so a block taller than its room cannot
            // run into the footer. save and restore keep one item's painter state and clip from
            // affecting the next item or the following page's frame.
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

QByteArray ReportPdfBytes(const QString& title, const std::function<void(QPagedPaintDevice&)>& paint) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer lives only in this scope, so it is destroyed before the buffer's bytes are
        // read.
        QPdfWriter pdf(&buffer);
        pdf.setCreator(QStringLiteral("Расчет ДП"));
        pdf.setTitle(title);
        pdf.setResolution(1200);
        pdf.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                        QMarginsF(kDefaultMarginMm, kDefaultMarginMm, kDefaultMarginMm, kDefaultMarginMm),
                        QPageLayout::Millimeter));
        paint(pdf);
    }
    return buffer.data();
}

} // namespace dp::report
