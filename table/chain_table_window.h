#pragma once
// The second window, "Таблица цепочки": the whole chain as a table, in step with the schematic both
// ways. Above the rows the source's figures with the schematic's red marks and notice, the count of
// regenerators, the source rating and the choke (chosen here as on the schematic), the broken limits in
// words and the design answers, the lowest feeding voltage with a button that sets it; below them a
// line that says what the last action did. The main window's actions work here with their keys.
//
// The window keeps no inputs of its own: it reads them from the main window through its link, works
// out every edit, fill and paste as a whole new set of inputs and hands it back as one step (one
// recalculation, one undo step); the main window's painting of the results refreshes the table.
#include "calc/chain_inputs.h"
#include "calc/line.h"
#include "calc/results.h"
#include "table/chain_edits.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QAction;
class QComboBox;
class QKeySequence;
class QLabel;
class QLineEdit;
class QPushButton;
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
    // One step to these inputs without a calculation, as the program ends: applied, nothing painted.
    std::function<void(const TChainInputs& after, const QString& stepText)> StoreInputs;
    // Undo and redo of the inputs; they throw as ChangeInputs does.
    std::function<void()> Undo;
    std::function<void()> Redo;
    // The main window's action that sets the supply voltage to the lowest that feeds the chain, asked
    // from this window (its button beside that answer).
    std::function<void()> SetLowestSupply;
    // Opens the feeding plan of a line pasted that holds more regenerators than a chain (none: no
    // plan is offered).
    std::function<void(const TLine& line, const QString& name)> PlanLine;
};

// Actions of the main window shared with the table: a group of the menu by its name.
struct TSharedActions {
    QString Group;
    QList<QAction*> Actions;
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
    // The program is ending: a value typed into a cell or the supply voltage field and not yet entered
    // is taken as Enter would take it, but stored without a calculation (StoreInputs), when it is
    // valid; otherwise it is dropped. Nothing is shown and nothing waits.
    void TakeOpenEdit();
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
    // Insert: a regenerator below the current row, a copy of it. Delete: the regenerators of the rows
    // that have a selected cell; never the last one left.
    void InsertRegenerator();
    void DeleteRegenerators();
    // The source rating and the choke chosen in the summary: one step each, as a click on the
    // schematic's radio button is.
    void ChooseSourcePower(bool is75W);
    void ChooseChoke(TChoke choke);

    // The main window's actions: their keys work in this window, and the table's menu lists them by
    // group below its own. Keys this window has actions of its own for stay with them.
    void ShareActions(const std::vector<TSharedActions>& groups);
    // The keys of this window's own actions.
    static QList<QKeySequence> OwnKeys();
    // A line on the status line from outside: what an action asked from here did.
    void Say(const QString& text);
    // The width that shows the regenerators' names and inputs (the results may scroll): beside the
    // main window the table is no narrower.
    int LeastWidth() const;

    // The window's own actions with their keys as the desktop writes them, in the order of its menu.
    struct TKeyEntry {
        QString What;
        QString Keys;
    };
    static std::vector<TKeyEntry> KeyList();

    // Parts, for the window's tests.
    TChainTableModel& Model() const { return *model_; }
    QTableView& View() const { return *view_; }
    QLineEdit& SupplyVoltageEdit() const { return *supplyEdit_; }
    QComboBox& SourcePowerBox() const { return *powerBox_; }
    QComboBox& ChokeBox() const { return *chokeBox_; }
    QPushButton& LowestSupplyButton() const { return *lowestButton_; }
    QString StatusText() const;
    // The summary's lines as shown: the source's figures, the count and the choices, the notice, the
    // limits in words, the design answers (or the line saying they are being found).
    QStringList SummaryLines() const;
    bool DesignAnswersShown() const { return designShown_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct TActionRow;
    static const std::vector<TActionRow>& ActionRows();
    void CreateParts();
    void CreateActions();
    void CopyPlain();
    void CopyWithHeadings();
    void FillWithCurrent();
    void UndoStep();
    void RedoStep();
    void CloseTable();
    void OpenMenu();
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
    // The rows that have a selected cell (the current row when none has), in order.
    std::vector<int> SelectedRows() const;
    // Makes row the current one in the column of the current cell, and selects it.
    void SelectRow(int row);

    TChainTableLink link_;
    TChainTableModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QLineEdit* supplyEdit_ = nullptr;
    QLabel* needed_ = nullptr;
    QLabel* current_ = nullptr;
    QLabel* power_ = nullptr;
    QLabel* count_ = nullptr;
    QComboBox* powerBox_ = nullptr;
    QComboBox* chokeBox_ = nullptr;
    QLabel* notice_ = nullptr;
    QLabel* limits_ = nullptr;
    QLabel* lowest_ = nullptr; // the feeding voltages' answer, beside its button
    QPushButton* lowestButton_ = nullptr;
    QLabel* design_ = nullptr; // the other design answers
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
