#include "controls/memo.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <QScrollBar>
#include <QStringList>
#include <QTextDocument>

#include <cmath>

namespace {

// Qt 6.4's paste compares the first of the offered formats with "text/markdown" without asking
// whether there is one: data with an empty list of formats, which the X11 clipboard gives when no
// program owns it (a fresh session, or the copying program has ended), ends the process. Such data
// has nothing to paste.
bool OffersAnything(const QMimeData* source) {
    return source != nullptr && !source->formats().isEmpty();
}

// The space between the frame and the text, as the toolkit's document margin gives it.
constexpr int kTextMargin = 4;

} // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    // The space around the text is the viewport's margin instead of the document's: the document's
    // lies above the first line at the top and below the last at the end, which would shift the lines
    // between the two by its height. The margins have the text area's background.
    document()->setDocumentMargin(0);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    ShowWholeLines();
}

void TMemo::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    ShowWholeLines();
}

void TMemo::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) ShowWholeLines();
}

void TMemo::ShowWholeLines() {
    // A line of the text is as high as the font's line spacing, rounded up to whole pixels as the
    // layout rounds it. The lines take one row of pixels more, without which the toolkit scrolled to
    // the end shows a line fewer; that row is the top of the next line at most, which the font leaves
    // blank.
    const int line = static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing()));
    const QScrollBar* across = horizontalScrollBar();
    const int height = contentsRect().height() - (across->isVisibleTo(this) ? across->height() : 0);
    const int lines = line > 0 ? (height - kTextMargin - 1) / line : 0;
    const int below = lines >= 1 ? height - kTextMargin - lines * line - 1 : kTextMargin;
    setViewportMargins(kTextMargin, kTextMargin, kTextMargin, below);
}

bool TMemo::canInsertFromMimeData(const QMimeData* source) const {
    return OffersAnything(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

void TMemo::insertFromMimeData(const QMimeData* source) {
    if (OffersAnything(source)) QPlainTextEdit::insertFromMimeData(source);
}
