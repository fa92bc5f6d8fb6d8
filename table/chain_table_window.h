#pragma once
// The second window, "Таблица цепочки": the whole chain as a table, in step with the schematic both
// ways. Above the rows the source's figures with the schematic's red marks and notice, the broken
// limits in words and the design answers; below them a line that says what the last action did.
//
// The window keeps no inputs of its own: it reads them from the main window through its link, works
// out every edit, fill and paste as a whole new set of inputs and hands it back as one step (one
// recalculation, one undo step); the main window's painting of the results refreshes the table.
#include "calc/chain_inputs.h"
#include "calc/line.h"
#include "calc/results.h"
#include "table/chain_edits.h"

#include <QString>
#include <QStringView>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class QAction;
class QLabel;
class QLineEdit;
class QTableView;

namespace dp {

class TChainTableModel;
class TDesignWorker;
struct TDesignAnswers;

// What the table needs of the main window.
struct TChainTableLink {
    // The inputs now, and the results the schematic shows.
    std::function<TChainInputs()> Inputs;
    std::function<const TResults*()> ShownResults;
    // Whether the results shown are the finished calculation of the inputs as they are now (not after
    // a cancelled calculation, nor after a change stored without one).
    std::function<bool()> ResultsCurrent;
    // One step to these inputs: applied, recalculated once, painted. Throws EMathError after the
    // painting when the calculation faulted.
    std::function<void(const TChainInputs& after, const QString& stepText)> ChangeInputs;
    // Scrolls the schematic to regenerator n's group (1..); the focus stays where it is.
    std::function<void(int n)> ShowRegenerator;
    // Undo and redo of the inputs; they throw as ChangeInputs does.
    std::function<void()> Undo;
    std::function<void()> Redo;
    // Opens the feeding plan of a line pasted that holds more regenerators than a chain (none: no
    // plan is offered).
    std::function<void(const TLine& line, const QString& name)> PlanLine;
};

class TChainTableWindow final : public QWidget {
    Q_OBJECT

public:
    explicit TChainTableWindow(TChainTableLink link, QWidget* parent = nullptr);
    ~TChainTableWindow() override;

    // The main window has painted results: the rows, the summary and, when they are found, the design
    // answers follow. A hidden table is brought up to date when it is shown.
    void ResultsPainted();
    // The inputs may have changed without a painting: the rows follow when they did.
    void InputsChanged();
    // Makes regenerator n's row (1..) the selected one and shows it, without scrolling the schematic.
    void SelectRegenerator(int n);

    // The actions of the window, also reached by their keys and the table's context menu. Errors of the
    // calculation they start are thrown (the keys and menu show them in the error box).
    void CopySelection(bool withHeaders); // Ctrl+C, Ctrl+Shift+C
    // Ctrl+V: the clipboard's block into the selection, or by the names of its first row into the
    // columns they name. Whole or nothing: a paste that would refuse any cell, reach beyond the last
    // regenerator a chain can have or name a column the table has not changes nothing and says why in
    // a message box. (A named block of more rows than a chain holds is a line: calc/survey.h reads the
    // same text by the same names.)
    void PasteClipboard();
    void PasteText(const QString& text);
    void FillSelection(const QString& text);            // Ctrl+Enter: the text into every selected cell
    void FillDown();                                    // Ctrl+D
    void GoToRegenerator();                             // Ctrl+G
    void EditCellText(TCell cell, const QString& text); // a text typed into a cell
    void EditSupplyVoltage(const QString& text);        // the supply voltage field

    // Parts, for the window's tests.
    TChainTableModel& Model() const { return *model_; }
    QTableView& View() const { return *view_; }
    QLineEdit& SupplyVoltageEdit() const { return *supplyEdit_; }
    QString StatusText() const;
    // The summary's lines as shown: the source's figures, the notice, the limits in words, the design
    // answers (or the line saying they are being found).
    QStringList SummaryLines() const;
    bool DesignAnswersShown() const { return designShown_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateParts();
    void CreateActions();
    // Takes the inputs and results from the link: rows, summary, and a search for the design answers.
    void Refresh();
    void ShowSummary(const TResults* results, bool current);
    void ShowDesignAnswers(const TChainInputs& inputs, const TDesignAnswers& answers);
    void ApplyColors();
    // Applies a change worked out on the inputs as one step, marks its refused cells and says what it
    // did (message is the start of the status line).
    void Apply(const TTableChange& change, const QString& stepText, const QString& message);
    void Paste(const TBlock& block);
    // Tells why a paste changed nothing: the message box, the status line and the cells' marks.
    void RefusePaste(const TTableChange& change, const TBlock& block, int top);
    // A block longer than a chain that reads as a table of sections: its plan, when the user wants it.
    // True when it was offered.
    bool OfferPlan(const TBlock& block);
    // The status line says what the last action did to the inputs as they are now; a change made
    // elsewhere (an undo, the schematic) clears it.
    void SetStatus(const QString& text);
    // Undo or redo by the table's keys, said on the status line when it changed the inputs.
    void UndoOrRedo(const std::function<void()>& step, const QString& done);
    // The selected cells, or the current one when none is selected.
    std::vector<TCell> SelectedCells() const;
    void SelectRange(int top, int left, int bottom, int right);
    // Runs an action of a key or menu: an error is shown in the error box.
    void Guarded(const std::function<void()>& action);

    TChainTableLink link_;
    TChainTableModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QLineEdit* supplyEdit_ = nullptr;
    QLabel* needed_ = nullptr;
    QLabel* current_ = nullptr;
    QLabel* power_ = nullptr;
    QLabel* choices_ = nullptr;
    QLabel* notice_ = nullptr;
    QLabel* limits_ = nullptr;
    QLabel* design_ = nullptr;
    QLabel* status_ = nullptr;
    std::optional<TChainInputs> statusOf_; // the inputs the status line speaks of
    // Which source labels are red now, to colour them again when the theme changes.
    bool neededRed_ = false, currentRed_ = false, powerRed_ = false, limitsRed_ = false;
    bool stale_ = true;                 // the rows wait for the window to be shown
    bool selectingFromOutside_ = false; // a selection the schematic asked for: not scrolled back
    bool designShown_ = false;          // the design answers shown are those of the inputs shown
    std::optional<TChainInputs> designAsked_;
    std::unique_ptr<TDesignWorker> worker_;
    // The text being pasted, while its paste is worked out: its UTF-8 bytes or its characters.
    std::string_view pasteBytes_;
    QStringView pasteText_;
    struct TPasteSource {
        TPasteSource(TChainTableWindow& w, std::string_view bytes, QStringView text) : Window(w) {
            Window.pasteBytes_ = bytes;
            Window.pasteText_ = text;
        }
        ~TPasteSource() {
            Window.pasteBytes_ = {};
            Window.pasteText_ = {};
        }
        TPasteSource(const TPasteSource&) = delete;
        TPasteSource& operator=(const TPasteSource&) = delete;
        TChainTableWindow& Window;
    };
};

} // namespace dp
