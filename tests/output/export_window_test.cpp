// The whole chain out of the window: the CSV table (Ctrl+E), the PDF report (Ctrl+R) and the report's
// print preview (Ctrl+Shift+P), each through the dialog seam, from what the window shows; a cancelled
// calculation's results never go out. A file saved is said on the status line; one not saved in a message
// box.
#include "calc/results.h"
#include "output/chain_csv.h"
#include "output/report.h"
#include "tests/output/output_fixture.h"
#include "tests/output/poppler.h"

#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace dp::test {
namespace {

// Fixture for the export tests: a window on a 700 V supply with 12 regenerators, calculated, shown
// and made the active window before any test presses a key.
class ExportWindowTest : public OutputWindowTest {
protected:
    void SetUp() override {
        OutputWindowTest::SetUp();
        // The voltage is put into the state before ShowWithRegenerators, because that call
        // calculates the chain from the state.
        form_->State.U_RP = 700;
        ShowWithRegenerators(12);
        form_->activateWindow();
        // Key presses are sent to the form and handled as its shortcuts, so the test needs the
        // window active; the assertion stops the test if it never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    }

    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(form_.get(), key, modifiers);
        // Processing events lets the dialogs and status line messages that the key starts settle
        // before the test checks them.
        QApplication::processEvents();
    }

    // Reads the whole file as raw bytes, so line endings are compared exactly; a file that cannot
    // be opened gives an empty string.
    static std::string Content(const QString& path) {
        std::ifstream file(path.toStdString(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
};

TEST_F(ExportWindowTest, CsvKeyWritesTheTableOfWhatTheWindowShows) {
    const QString file = Path(QStringLiteral("line.csv"));
    dialogs_->AnswerFileToSave(file);
    Press(Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(dialogs_->SaveAsRequests().size(), 1u);
    const auto& asked = dialogs_->SaveAsRequests()[0];
    // The proposed start is the fixture's temporary folder plus a name built from the chain's 12
    // regenerators.
    EXPECT_EQ(asked.Start.toStdString(), Path(QStringLiteral("Цепочка_12R.csv")).toStdString());
    EXPECT_EQ(asked.Filter, QStringLiteral("Таблица CSV (*.csv)"));
    EXPECT_EQ(asked.DefaultSuffix, QStringLiteral("csv"));
    // The file must match, byte for byte, the CSV built from the inputs and results the window
    // shows.
    EXPECT_EQ(Content(file), ChainCsv(form_->Inputs(), *form_->ShownResults()));
    // Said on the status line, without a box that would take the next key.
    EXPECT_TRUE(dialogs_->Messages().empty());
    EXPECT_EQ(form_->StatBar->currentMessage().toStdString(),
              (QStringLiteral("Файл сохранен: ") + file).toStdString());

    // The next export proposes the folder chosen last.
    QDir(Folder()).mkdir(QStringLiteral("out"));
    // This export is saved into the new folder "out", the second save request so far.
    dialogs_->AnswerFileToSave(Path(QStringLiteral("out/a.csv")));
    Press(Qt::Key_E, Qt::ControlModifier);
    // The third request is cancelled; it is checked only for the start it proposes, which is the
    // folder chosen last.
    dialogs_->CancelFileToSave();
    Press(Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(dialogs_->SaveAsRequests().size(), 3u);
    EXPECT_EQ(dialogs_->SaveAsRequests()[2].Start.toStdString(),
              Path(QStringLiteral("out/Цепочка_12R.csv")).toStdString());
    // The status line still holds the message of the second export, because the cancelled third
    // one leaves it unchanged.
    EXPECT_EQ(form_->StatBar->currentMessage().toStdString(),
              (QStringLiteral("Файл сохранен: ") + Path(QStringLiteral("out/a.csv"))).toStdString())
        << "a cancelled dialog says nothing";
    EXPECT_TRUE(dialogs_->Messages().empty());
    EXPECT_TRUE(errors_.empty());
}

// Once the chain is kept in a file of its own, the exports are named after it and the report's pages
// name it.
TEST_F(ExportWindowTest, AChainFileNamesTheExportsAndTheReport) {
    // Saving the chain under its own file name changes the names proposed below: "линия 5.pdf" for
    // the report and "линия 5.csv" for the table, both in the same folder.
    ASSERT_TRUE(form_->SaveChainFile(Path(QStringLiteral("линия 5.dpchain"))));
    const QString file = Path(QStringLiteral("report.pdf"));
    dialogs_->AnswerFileToSave(file);
    Press(Qt::Key_R, Qt::ControlModifier);
    // The CSV dialog is cancelled, so only the start it proposed is checked.
    dialogs_->CancelFileToSave();
    Press(Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(dialogs_->SaveAsRequests().size(), 2u);
    EXPECT_EQ(dialogs_->SaveAsRequests()[0].Start.toStdString(),
              Path(QStringLiteral("линия 5.pdf")).toStdString());
    EXPECT_EQ(dialogs_->SaveAsRequests()[1].Start.toStdString(),
              Path(QStringLiteral("линия 5.csv")).toStdString());
    const QString text = RunTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("линия 5"))) << text.left(300).toStdString();
    // The default chain name must not appear once the chain has a name of its own.
    EXPECT_FALSE(text.contains(QStringLiteral("Рабочая цепочка")));
}

TEST_F(ExportWindowTest, AFileThatCannotBeWrittenIsReported) {
    // The folder "missing" is never created, so writing fails; the expected message separates its
    // lines with carriage returns.
    const QString file = Path(QStringLiteral("missing/line.csv"));
    dialogs_->AnswerFileToSave(file);
    Press(Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    EXPECT_EQ(
        dialogs_->Messages()[0].text.toStdString(),
        (QStringLiteral("Файл не сохранен:\r\"") + file + QStringLiteral("\"\rПричина: папка не существует."))
            .toStdString());
    EXPECT_EQ(dialogs_->Messages()[0].icon, TMsgIcon::Warning);
    // A failed write must leave no partial file behind.
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(ExportWindowTest, ReportKeyWritesThePdf) {
    const QString file = Path(QStringLiteral("line.pdf"));
    dialogs_->AnswerFileToSave(file);
    Press(Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(dialogs_->SaveAsRequests().size(), 1u);
    EXPECT_EQ(dialogs_->SaveAsRequests()[0].Filter, QStringLiteral("Отчет PDF (*.pdf)"));
    EXPECT_EQ(dialogs_->SaveAsRequests()[0].DefaultSuffix, QStringLiteral("pdf"));
    EXPECT_TRUE(dialogs_->Messages().empty());
    EXPECT_EQ(form_->StatBar->currentMessage().toStdString(),
              (QStringLiteral("Файл сохранен: ") + file).toStdString());
    const QString text = RunTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Рабочая цепочка")));
    // The report must hold the value the window shows for regenerator 12, the last one in the
    // chain.
    EXPECT_TRUE(text.contains(QString::fromStdString(*form_->ShownResults()->Reg(12, TRegLabel::LabRL_U))));
}

TEST_F(ExportWindowTest, PreviewShowsEveryPageOfTheReport) {
    int pages = 0;
    QString title;
    // The hook runs in place of the modal dialog; updatePreview lays the pages out before they are
    // counted. An ASSERT inside the lambda leaves only the lambda.
    dialogs_->ExpectShowModal([&](QDialog& dialog) {
        title = dialog.windowTitle();
        ASSERT_NE(qobject_cast<QPrintPreviewDialog*>(&dialog), nullptr);
        auto* view = dialog.findChild<QPrintPreviewWidget*>();
        ASSERT_NE(view, nullptr);
        view->updatePreview();
        pages = view->pageCount();
    });
    Press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(title.toStdString(), "Отчет о цепочке: Рабочая цепочка");
    // The same drawing on a PDF of the printer's page gives as many pages.
    TempFolder folder;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(folder.File("same.pdf")));
    // Painting on the printer's own page layout makes the two page counts comparable.
    printer.setPageLayout(form_->PrinterSetupDialog1.Printer().pageLayout());
    const int expected = PaintReport(
        printer, MakeReport(form_->Inputs(), *form_->ShownResults(), QStringLiteral("Рабочая цепочка"), {}));
    // Requiring more than one page shows that the preview includes the pages after the first, not
    // just one.
    EXPECT_GT(pages, 1);
    EXPECT_EQ(pages, expected);
    EXPECT_TRUE(errors_.empty());
}

// After a cancelled calculation the window shows the inputs over older results: nothing goes out.
TEST_F(ExportWindowTest, ResultsOfACancelledCalculationDoNotGoOut) {
    form_->State.U_RP = 500;
    // The window now shows inputs on a 500 V supply over results calculated at 700 V.
    form_->PaintResults(CancelledOver(form_->State, form_->ShownResults()));
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_E, Qt::KeyboardModifiers(Qt::ControlModifier)},
                                         std::pair{Qt::Key_R, Qt::KeyboardModifiers(Qt::ControlModifier)},
                                         std::pair{Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier}})
        Press(key, modifiers);
    EXPECT_TRUE(dialogs_->SaveAsRequests().empty());
    EXPECT_TRUE(dialogs_->ShownModally().empty());
    // Each of the three keys is refused with its own message, and none of them opens a save dialog
    // or a preview.
    ASSERT_EQ(dialogs_->Messages().size(), 3u);
    for (const TRecordedMessage& m : dialogs_->Messages()) {
        EXPECT_TRUE(m.text.startsWith(QStringLiteral("Результаты не выведены.\rРасчет отменен")))
            << m.text.toStdString();
        EXPECT_EQ(m.caption, QStringLiteral("Расчет ДП"));
    }
}

} // namespace
} // namespace dp::test
