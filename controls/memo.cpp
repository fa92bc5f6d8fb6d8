#include "controls/memo.h"

#include <QMimeData>
#include <QStringList>

namespace {

// Qt 6.4's paste compares the first of the offered formats with "text/markdown" without asking
// whether there is one: data with an empty list of formats, which the X11 clipboard gives when no
// program owns it (a fresh session, or the copying program has ended), ends the process. Such data
// has nothing to paste.
bool OffersAnything(const QMimeData* source) {
    return source != nullptr && !source->formats().isEmpty();
}

} // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {}

bool TMemo::canInsertFromMimeData(const QMimeData* source) const {
    return OffersAnything(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

void TMemo::insertFromMimeData(const QMimeData* source) {
    if (OffersAnything(source)) QPlainTextEdit::insertFromMimeData(source);
}
