#pragma once
// The window "План питания": a surveyed line cut into chains that one source each feeds. Above, the
// line (its name, count, length and power) and the plan's settings (the sources' rating, the choke,
// the highest supply voltage, one way or both ways); below them the state of the search with its
// progress and its cancel, the plan's totals (or why the line has no plan), the strip of the line with
// each chain's voltage profile, and a table of the chains.
//
// The plan is searched on a worker (plan/plan_worker.h) whenever the line or a setting changes, a
// search under way being cancelled; the strip and the table show the latest plan found until the next
// one is. A chain of the plan opens as the main window's working chain through the link, as one undo
// step; the plan goes out as a PDF report and as a CSV table.
#include "calc/line.h"
#include "calc/plan.h"
#include "document/export_question.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;
class QTimer;

namespace dp {

class TPlanStripView;
class TPlanTableModel;
class TPlanWorker;
struct TPlanOutcome;
struct TStripLine;

// What the plan window needs of the main window.
struct TPlanWindowLink {
    // Makes inputs the working chain as one undo step called stepText, recalculated and painted, and
    // notes that it came from origin ("линия30.csv: цепочка 3 (R51–R75)"), its exports to be named
    // after exportBase ("линия30_цепочка3"). Throws EMathError after the painting when the calculation
    // faulted.
    std::function<void(const TChainInputs& inputs, const QString& stepText, const QString& origin,
                       const QString& exportBase)>
        OpenChain;
    // The plan's settings were changed in the window (to be kept in the settings file).
    std::function<void(const TPlanSettings& settings)> SettingsChanged;
    // "Открыть линию…": asks for a file and opens it.
    std::function<void()> OpenLine;
    // The question every export of the program asks, and the files the work came from (the line's
    // among them), which no export may replace.
    std::function<TExportQuestion&()> Exports;
    std::function<std::vector<TOwnFile>()> OwnFiles;
};

class TPlanWindow final : public QWidget {
    Q_OBJECT

public:
    explicit TPlanWindow(TPlanWindowLink link, QWidget* parent = nullptr);
    ~TPlanWindow() override;

    // The line to plan: its name as the user knows it (a file's name) and its file (empty: none). The
    // plan of the line shown before is dropped and the search starts.
    void SetLine(TLine line, const QString& name, const QString& file);
    const TLine& Line() const { return *line_; }
    QString LineName() const { return name_; }
    // The settings, taken by the controls without telling the link; a change starts the search.
    void SetSettings(const TPlanSettings& settings);
    TPlanSettings Settings() const { return settings_; }

    // The latest plan found and what it was found for; none before the first one.
    const TFeedingPlan* Plan() const { return plan_.get(); }
    // Whether the plan shown is the plan of the line and the settings as they are now.
    bool PlanCurrent() const;
    bool Computing() const { return computing_ != 0; }

    // The search anew, cancelling one under way; and the cancel of the one under way.
    void Recompute();
    void CancelPlan();
    // Opens chain index (0-based) of the plan shown as the working chain; the selected one.
    void OpenChain(int index);
    void OpenSelectedChain();
    // The plan's report and table into files, asked for through the export question; a file written
    // is said on the window's own line beside its buttons, which takes no key.
    void ExportPdf();
    void ExportCsv();

    // Parts, for the window's tests and for screen readers.
    TPlanTableModel& Model() const { return *model_; }
    QTableView& View() const { return *view_; }
    TPlanStripView& Strip() const { return *strip_; }
    QProgressBar& ProgressBar() const { return *progress_; }
    QPushButton& RunButton() const { return *run_; }
    QComboBox& RatingBox() const { return *rating_; }
    QComboBox& ChokeBox() const { return *choke_; }
    QSpinBox& VoltageBox() const { return *voltage_; }
    QCheckBox& BothWaysBox() const { return *bothWays_; }
    QString LineText() const;
    QString StateText() const;
    QString SummaryText() const;
    // What the last export wrote, beside the buttons: "Файл сохранен: …", or nothing.
    QString SaidText() const;
    // The chain selected in the table and on the strip (0-based), -1 for none.
    int SelectedChain() const;
    void SelectChain(int index);

signals:
    // A search ended and what it gave is shown (a plan, no plan, a cancel or a failure).
    void SearchEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateParts();
    void CreateActions();
    void TakeOutcome(const TPlanOutcome& outcome);
    void ShowPlan();
    void ShowState();
    void ShowProgress();
    void SettingsEdited();
    void ApplyColors();
    // The line's name without a suffix, the start of the names of what goes out of the window.
    QString LineBaseName() const;
    // Asks where an export goes, proposing the line's name with "_план" and the suffix, and writes it.
    void Export(const QString& caption, const QString& filter, const QString& suffix,
                const TExportWriter& write);
    // The plan that may go out, or a message saying why none does.
    const TFeedingPlan* PlanToExport();

    TPlanWindowLink link_;
    std::shared_ptr<const TLine> line_;
    QString name_;
    QString file_;
    TPlanSettings settings_;
    bool applyingSettings_ = false;

    // The plan shown, the line and settings it was found for, the places of the line along the strip.
    std::shared_ptr<const TFeedingPlan> plan_;
    std::shared_ptr<const TLine> planLine_;
    std::shared_ptr<const TStripLine> stripLine_;
    uint64_t computing_ = 0; // the request under way; 0: none
    enum class TLastEnd { None, Found, Cancelled, Failed } lastEnd_ = TLastEnd::None;
    QString failure_;
    int shownPermille_ = 0;

    std::unique_ptr<TPlanWorker> worker_;
    QTimer* progressTimer_ = nullptr;
    QLabel* lineLabel_ = nullptr;
    QComboBox* rating_ = nullptr;
    QComboBox* choke_ = nullptr;
    QSpinBox* voltage_ = nullptr;
    QCheckBox* bothWays_ = nullptr;
    QLabel* state_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* run_ = nullptr;
    QLabel* summary_ = nullptr;
    TPlanStripView* strip_ = nullptr;
    TPlanTableModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QPushButton* open_ = nullptr;
    QLabel* said_ = nullptr; // what the last export wrote
};

} // namespace dp
