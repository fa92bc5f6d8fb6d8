#pragma once
// The report of a whole chain on paged devices (a PDF file, a print preview, a printer), drawn by one
// piece of code as vectors and text: the inputs and choices; the source's results and the verdict with
// every broken limit in words and figures; the design answers; a plot of the regenerator voltages along
// the line with the supply voltage and the limits marked; the schematic of every regenerator, wrapped
// into strips; a table of every regenerator, its header repeated on each page. Every page carries the
// chain's name, the date and "страница n из N".
//
// The page is the device's: its size, orientation and margins decide how many regenerators a strip
// holds and how many rows a page takes. Units inside are typographic points.
#include "calc/chain_inputs.h"
#include "calc/design.h"
#include "calc/results.h"

#include <QDateTime>
#include <QString>

#include <vector>

class QPagedPaintDevice;

namespace dp {

namespace report {
struct TDrawn;
}

struct TReport {
    TChainInputs Inputs;
    TResults Results; // the finished calculation of Inputs (output/exported_chain.h)
    TDesignAnswers Answers;
    QString ChainName; // on every page
    QDateTime Made;    // the date on every page
};

// The name of a chain on a report's pages: the name of the file it came from (as shown, without the
// folder and the suffix), or "Рабочая цепочка" for a chain of no file.
QString ReportNameOf(const QString& file);

// The report of a chain and its results, with the design answers worked out for it.
TReport MakeReport(const TChainInputs& inputs, const TResults& results, const QString& chainName,
                   const QDateTime& made);

// Draws the report on a device that has not been painted on yet, page after page; returns the number
// of pages. Throws std::runtime_error when the device cannot be painted on. With drawn, keeps there
// every text it drew and the schematic's wires, chokes and boxes (output/report_canvas.h).
int PaintReport(QPagedPaintDevice& device, const TReport& report,
                std::vector<report::TDrawn>* drawn = nullptr);

// The report as a PDF file (A4 portrait, fonts embedded, text searchable), replaced at once or not at
// all (util/atomic_file.h). False with the errno value in *error when it could not be written.
bool SaveReportPdf(const std::string& path, const TReport& report, int* error = nullptr);

// The report as PDF bytes, as SaveReportPdf writes them.
QByteArray ReportPdf(const TReport& report);

} // namespace dp
