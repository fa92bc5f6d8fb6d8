#pragma once
// TMemo: the multi-line text field of the log, editable as designed. Pasting into it (Ctrl+V,
// Shift+Insert, the middle button's selection, a drop) takes plain text only, and a clipboard that
// offers nothing (no program owns it) pastes nothing. It shows whole lines only: the part of its
// height that a whole line does not fill stays blank below the last line shown, at any height, font
// and scale.
#include <QPlainTextEdit>

class QMimeData;

class TMemo : public QPlainTextEdit {
public:
    explicit TMemo(QWidget* parent = nullptr);

    // Whether the data offers anything to paste: at least one format, and the toolkit's own test.
    bool canInsertFromMimeData(const QMimeData* source) const override;
    // Pastes what the toolkit pastes; data that offers no format at all is left alone.
    void insertFromMimeData(const QMimeData* source) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Ends the text area below the last whole line that fits.
    void ShowWholeLines();
};
