#include "controls/dialogs.h"

#include "controls/event_guard.h"
#include "controls/window_frame.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>

#include <algorithm>

namespace dp {
namespace {

// Puts a top-level window, frame included, in the middle of the primary screen's available area.
void CentreOnScreen(QWidget& w) {
    w.adjustSize();
    CentreByFrame(w);
}

// Room in a title bar beside the caption: the window's icon and its buttons.
constexpr int kTitleBarExtras = 120;

// A carriage return ends a line in the program's texts; the toolkit's labels want a line feed.
QString WithLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// Runs a file dialog set up for one kind of file; the file chosen, or nothing when cancelled.
std::optional<QString> ChooseFile(QFileDialog& dialog, const TFileDialogRequest& request) {
    dialog.setWindowTitle(request.Caption);
    if (!request.Filter.isEmpty()) dialog.setNameFilter(request.Filter);
    dialog.setDefaultSuffix(request.DefaultSuffix);
    const QFileInfo start(request.Start);
    if (!request.Start.isEmpty() && start.isDir()) {
        dialog.setDirectory(request.Start);
    } else if (!request.Start.isEmpty()) {
        dialog.setDirectory(start.absolutePath());
        dialog.selectFile(start.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

// A dialog of one field: caption, the prompt above the field that makeField makes (a child of the
// dialog, the prompt's buddy), OK (default) and Cancel (also Escape), wide enough to show the whole
// caption in the title bar, centred on the screen, the field focused. True when confirmed.
template <class MakeField>
bool RunFieldDialog(QDialog& dialog, const QString& caption, const QString& prompt, MakeField makeField) {
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(WithLineBreaks(prompt), &dialog);
    QWidget* field = makeField();
    label->setBuddy(field);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8(kOkWord));
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8(kCancelWord));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addWidget(buttons);
    QFont title = dialog.font();
    title.setBold(true);
    dialog.setMinimumWidth(std::max(280, QFontMetrics(title).horizontalAdvance(caption) + kTitleBarExtras));
    CentreOnScreen(dialog);
    field->setFocus();
    return dialog.exec() == QDialog::Accepted;
}

class RealDialogs final : public IDialogs {
public:
    QString InputQuery(const QString& caption, const QString& prompt, const QString& prefill) override {
        QLineEdit* edit = nullptr;
        QDialog dialog;
        const bool accepted = RunFieldDialog(dialog, caption, prompt, [&] {
            edit = new QLineEdit(&dialog);
            edit->setMaxLength(255);
            edit->setText(prefill);
            edit->selectAll();
            return edit;
        });
        // Escape and the close box reject, which returns the prefilled text unchanged.
        return accepted ? edit->text() : prefill;
    }

    void MessageBox(const QString& text, const QString& caption, TMsgIcon icon) override {
        QMessageBox box;
        PrepareMessageBox(box, text, caption, icon);
        CentreOnScreen(box);
        // The box settles its size only as it is shown (a long text such as a deep path wraps then,
        // anywhere within a word): centre it again on the size it has taken.
        QTimer::singleShot(0, &box, [&box] { CentreOnScreen(box); });
        box.exec();
    }

    bool Question(const QString& text, const QString& caption, const QString& yes,
                  const QString& no) override {
        QMessageBox box;
        box.setWindowTitle(caption);
        box.setText(WithLineBreaks(text));
        box.setTextFormat(Qt::PlainText);
        box.setIcon(QMessageBox::Question);
        // Buttons of our own, with the answers' words.
        QPushButton* accept = box.addButton(yes, QMessageBox::AcceptRole);
        QPushButton* reject = box.addButton(no, QMessageBox::RejectRole);
        box.setDefaultButton(accept);
        box.setEscapeButton(reject);
        CentreOnScreen(box);
        QTimer::singleShot(0, &box, [&box] { CentreOnScreen(box); });
        box.exec();
        return box.clickedButton() == accept;
    }

    std::optional<QString> SaveFileName(QWidget* parent, const QString& initialDir,
                                        const QString& proposedName) override {
        QString start = proposedName;
        if (start.isEmpty()) {
            start = initialDir;
        } else if (QFileInfo(start).isRelative() && !initialDir.isEmpty()) {
            start = initialDir + u'/' + start;
        }
        const QString name = QFileDialog::getSaveFileName(parent, QString(), start, QString(), nullptr,
                                                          QFileDialog::DontConfirmOverwrite);
        if (name.isEmpty()) return std::nullopt;
        return name;
    }

    std::optional<QString> ChooseFileToOpen(QWidget* parent, const TFileDialogRequest& request) override {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        return ChooseFile(dialog, request);
    }

    std::optional<QString> ChooseFileToSave(QWidget* parent, const TFileDialogRequest& request) override {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        return ChooseFile(dialog, request);
    }

    bool PrinterSetup(QPrinter& printer, QWidget* parent) override {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }

    std::optional<int> InputNumber(QWidget* parent, const QString& caption, const QString& prompt, int value,
                                   int minimum, int maximum) override {
        QSpinBox* number = nullptr;
        QDialog dialog(parent);
        const bool accepted = RunFieldDialog(dialog, caption, prompt, [&] {
            number = new QSpinBox(&dialog);
            number->setRange(minimum, maximum);
            number->setValue(std::clamp(value, minimum, maximum));
            number->selectAll();
            return number;
        });
        if (!accepted) return std::nullopt;
        return number->value();
    }

    void ShowModal(QDialog& dialog) override { dialog.exec(); }

    void Sleep(int ms) override {
        if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
    }
};

RealDialogs& RealInstance() {
    static RealDialogs real;
    return real;
}

IDialogs* g_installed = nullptr;

} // namespace

void PrepareMessageBox(QMessageBox& box, const QString& text, const QString& caption, TMsgIcon icon) {
    box.setWindowTitle(caption);
    box.setText(WithLineBreaks(text));
    box.setTextFormat(Qt::PlainText);
    switch (icon) {
    case TMsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case TMsgIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case TMsgIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    // A button of our own: the standard one would follow the toolkit's translation, if there is one.
    QPushButton* ok = box.addButton(QString::fromUtf8(kOkWord), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
}

bool LoadToolkitTranslations(const QLocale& locale) {
    auto* translator = new QTranslator(qApp);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

IDialogs& Dialogs() {
    return g_installed != nullptr ? *g_installed : RealInstance();
}

void SetDialogs(IDialogs* d) {
    g_installed = d;
}

void ShowMessage(const QString& text, TMsgIcon icon) {
    Dialogs().MessageBox(text, QString::fromUtf8(kAppTitle), icon);
}

void ShowErrorBox(const QString& message) {
    Dialogs().MessageBox(message, QString::fromUtf8(kAppTitle), TMsgIcon::Error);
}

} // namespace dp

void dp::InstallErrorBoxReporter() {
    SetErrorReporter([](const std::string& message) { ShowErrorBox(QString::fromStdString(message)); });
}
