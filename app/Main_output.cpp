// Handlers of the output: the screenshot, printing the window, and the whole chain as a CSV table and
// as a report (a PDF file, or printed through a print preview).
#include "app/Main.h"
#include "controls/dialogs.h"
#include "controls/event_guard.h"
#include "document/export_question.h"
#include "output/chain_csv.h"
#include "output/exported_chain.h"
#include "output/print_window.h"
#include "output/report.h"
#include "output/screenshot.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>

#include <optional>

// Every mouse-down, with whichever button, decides whether the click that follows asks for a name.
void TForm1::ButScrMouseDown(QObject*, TMouseButton, TShiftState Shift, int, int) {
    AskFileName = (Shift & ssShift) != 0;
}

void TForm1::ButScrClick(QObject*) {
    dp::MakeScreenshot(
        {.Window = this, .Schematic = PanelSch, .NumRegs = State.NumRegs, .SaveDialog = &SaveDlg},
        AskFileName);
}

// The printer chosen in the dialog stays the current printer for the next prints.
void TForm1::Button1Click(QObject*) {
    if (!PrinterSetupDialog1.Execute(this)) return;
    dp::PrintWindow(*this, PrinterSetupDialog1.Printer());
}

namespace {

// The results the window shows when they are those of its inputs; otherwise nothing, and the user is
// told why nothing goes out.
const dp::TResults* ResultsToExport(const TForm1& form, const dp::TChainInputs& inputs) {
    const dp::TResults* shown = form.ShownResults();
    const std::string why =
        shown != nullptr ? dp::WhyNotExportable(inputs, *shown) : "Расчет еще не выполнен.";
    if (why.empty()) return shown;
    dp::ShowMessage(QStringLiteral("Результаты не выведены.\r") + QString::fromStdString(why),
                    dp::TMsgIcon::Warning);
    return nullptr;
}

} // namespace

dp::TExportRequest TForm1::ChainExport(const QString& caption, const QString& filter, const QString& suffix,
                                       dp::TOutputKind output) {
    return {.Window = ActionWindow(),
            .Caption = caption,
            .Filter = filter,
            .Suffix = suffix,
            .Output = output,
            .BaseName = ExportBaseName(),
            .Own = OwnFiles(),
            .Say = [this](const QString& text) { SayDone(text); }};
}

QString TForm1::ExportBaseName() const {
    if (!chainFile_.empty()) return QFileInfo(ChainFile()).completeBaseName();
    if (!exportBase_.isEmpty()) return exportBase_;
    return QStringLiteral("Цепочка_") + QString::number(State.NumRegs) + u'R';
}

QString TForm1::ReportChainName() const {
    if (chainFile_.empty() && !chainOrigin_.isEmpty()) return chainOrigin_;
    return dp::ReportNameOf(chainFile_.empty() ? QString() : ChainFile());
}

void TForm1::ExportCsvClick(QObject*) {
    const dp::TChainInputs inputs = Inputs();
    const dp::TResults* results = ResultsToExport(*this, inputs);
    if (results == nullptr) return;
    exports_.Ask(
        ChainExport(QStringLiteral("Сохранить таблицу цепочки"), QStringLiteral("Таблица CSV (*.csv)"),
                    QStringLiteral("csv"), dp::TOutputKind::Table),
        [&](const std::string& path, int* error) { return dp::SaveChainCsv(path, inputs, *results, error); });
}

void TForm1::ReportPdfClick(QObject*) {
    const dp::TChainInputs inputs = Inputs();
    const dp::TResults* results = ResultsToExport(*this, inputs);
    if (results == nullptr) return;
    exports_.Ask(ChainExport(QStringLiteral("Сохранить отчет о цепочке"), QStringLiteral("Отчет PDF (*.pdf)"),
                             QStringLiteral("pdf"), dp::TOutputKind::Report),
                 [&](const std::string& path, int* error) {
                     const dp::TReport report =
                         dp::MakeReport(inputs, *results, ReportChainName(), QDateTime::currentDateTime());
                     return dp::SaveReportPdf(path, report, error);
                 });
}

// The preview draws the report on the current printer (the one the window is printed on), in the
// page size and orientation chosen there; its print button prints it.
void TForm1::ReportPreviewClick(QObject*) {
    const dp::TChainInputs inputs = Inputs();
    const dp::TResults* results = ResultsToExport(*this, inputs);
    if (results == nullptr) return;
    std::optional<dp::TReport> report;
    {
        const dp::TWaitCursor wait;
        report = dp::MakeReport(inputs, *results, ReportChainName(), QDateTime::currentDateTime());
    }
    QPrintPreviewDialog preview(&PrinterSetupDialog1.Printer(), ActionWindow());
    preview.setWindowTitle(QStringLiteral("Отчет о цепочке: ") + report->ChainName);
    // Room for a whole page at a readable size.
    if (const QScreen* here = screen())
        preview.resize(here->availableSize().boundedTo(QSize(1000, 1100)) * 9 / 10);
    connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
            [&report](QPrinter* printer) { dp::RunGuarded([&] { dp::PaintReport(*printer, *report); }); });
    dp::Dialogs().ShowModal(preview);
}
