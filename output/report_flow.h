#pragma once
// The pages of a report: blocks laid out down the pages (a block that does not fit where the page has
// room left starts the next page), paragraphs, headings kept with what follows them, (name, value)
// lines, a table whose header is repeated on each page, and the frame of every page (the report's
// name and date at the top, "страница n из N" at the bottom). The chain's report and the plan's report
// are made of them. Units are typographic points.
#include "output/report_canvas.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QPagedPaintDevice;

namespace dp::report {

inline constexpr double kHeaderBand = 26.0; // the report's name and the date, a rule below them
inline constexpr double kFooterBand = 18.0; // the page's number
inline constexpr double kTitlePt = 15.0;
inline constexpr double kHeadingPt = 11.5;
inline constexpr double kBodyPt = 9.0;
inline constexpr double kSmallPt = 7.5;
inline constexpr double kHeadingSpace = 8.0; // above a heading
inline constexpr double kParagraphGap = 3.0; // between paragraphs
inline constexpr double kKeyColumn = 190.0;  // width of the names of the (name, value) lines
inline constexpr double kDefaultMarginMm = 15.0;

// A piece of a page, drawn with the canvas' origin at its top-left.
using TDraw = std::function<void(TCanvas&)>;

struct TPlaced {
    double Top;
    TDraw Draw;
};

// Lays blocks out down the pages. What a page gets is drawn only after all pages are known, so every
// page can say how many there are.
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

double ParagraphHeight(TCanvas& m, double pt, bool bold, const QString& text, double width);
void Paragraph(TFlow& flow, TCanvas& m, const QString& text, double pt = kBodyPt, bool bold = false,
               QColor color = Qt::black, double indent = 0.0);
// The report's title in large bold type.
void Title(TFlow& flow, TCanvas& m, const QString& text);
double HeadingHeight(TCanvas& m);
// A heading kept on the page of what follows it (the given height of it at least).
void Heading(TFlow& flow, TCanvas& m, const QString& text, double followingHeight);
void NameValueLines(TFlow& flow, TCanvas& m, const std::vector<std::pair<std::string, std::string>>& lines);

// A table's column: its title and its share of the table's width; its values to the right, or in
// words to the left, or centred.
struct TTableColumn {
    QString Title;
    double Share;
    Qt::Alignment Align = Qt::AlignRight;
};

// A table under a heading, its header again at the top of each page it runs onto. Every column is as
// wide as its share where its values and its title's words fit so; a column that needs more takes it
// from the room the others leave. Where the page cannot hold every value at the body size, the values
// are set smaller, down to the smallest size of the report, and a value wider still breaks onto
// further lines.
void Table(TFlow& flow, TCanvas& m, const QString& heading, const std::vector<TTableColumn>& columns,
           const std::vector<std::vector<QString>>& rows);

// Lays a report out on device (layout fills the flow, measuring on a canvas that only measures) and
// draws its pages, each in its frame with name, the date made and "страница n из N"; returns the number
// of pages. Throws std::runtime_error when the device cannot be painted on. With drawn, keeps what was
// drawn there.
int PaintPages(QPagedPaintDevice& device, const QString& name, const QDateTime& made,
               const std::function<void(TFlow&, TCanvas&)>& layout, std::vector<TDrawn>* drawn);

// A report as PDF bytes: A4 portrait with the report's margins, fonts embedded, text searchable, its
// title in the file's properties; paint draws the pages.
QByteArray ReportPdfBytes(const QString& title, const std::function<void(QPagedPaintDevice&)>& paint);

} // namespace dp::report
