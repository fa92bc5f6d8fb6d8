#pragma once
// The main window TForm1: the schematic in its scroll box, the option group boxes, the buttons, the
// log and the status bar, the one-second clock, start-up and shut-down.
//
// Data flow: an input event (a click on a bold value, a radio button, "+" or "-") reaches its handler;
// the handler changes the regenerator table or a global input in State and calls Calculate; Calculate
// runs the solver on State with the source rating and the choke chosen by the radio buttons, which
// gives a results value (calc/results.h); PaintResults writes it onto the window in one place: label
// captions and colours, the notice LabImposs and the lines of the log MemoLog. The window keeps what
// it shows as a results value (ShownResults), which the other views read. A calculation that may
// take long runs its steps on a worker thread behind a progress window (app/long_calculation.h); a
// cancelled one repaints the inputs over the results shown before it.
//
// Start-up reads the settings into a record (settings/app_settings.h) that the window applies once
// (ApplySettings: the chain, the choices, the geometry), followed by one calculation. While the window
// runs, every change of the state also goes to a recovery file (app/recovery_writer.h); a start after
// an end that wrote no settings takes the chain from it as one undo step (Main_recovery.cpp).
//
// Every action of the window is one row of the action table (Main_access.cpp): its group and text in
// the menu, its keys and its handler; a new action is a new row there. A chain opened from a file
// (Main_chains.cpp) reaches the inputs through ChangeInputs, as one step of the undo stack.
#include "app/long_calculation.h"
#include "app/recovery_writer.h"
#include "app/shutdown.h"
#include "calc/line.h"
#include "calc/plan.h"
#include "calc/regenerator.h"
#include "calc/results.h"
#include "controls/dialog_components.h"
#include "controls/memo.h"
#include "controls/owner.h"
#include "controls/scroll_box.h"
#include "controls/types.h"
#include "document/export_question.h"
#include "schematic/groups.h"
#include "settings/app_settings.h"

#include <QColor>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <exception>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMimeData;
class QStatusBar;
class QTimer;
class QToolButton;
class QUndoStack;
class TButton;
class TGroupBox;
class TImage;
class TLabel;
class TRadioButton;
class TShape;
class TSpeedButton;

namespace dp {
class TChainTableWindow;
class TPlanWindow;
} // namespace dp

class TForm1 : public QWidget, public dp::TOwner {
    Q_OBJECT

public:
    // Builds every component in the order of the component table, hidden; sets the global Form1
    // first. Start-up (FormCreate) is not run here: CreateMainWindow does both.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // ---- Components, in the order of creation ----
    QStatusBar* StatBar = nullptr;
    TScrollBox* PanelSch = nullptr; // schematic controls are children of PanelSch->Content()
    TShape* LineA = nullptr;
    TShape* LineReg = nullptr; // template
    TShape* LineRP = nullptr;
    TShape* ShURP = nullptr;
    TShape* ShRL = nullptr; // template
    TShape* shRR = nullptr; // template
    TShape* LineB = nullptr;
    TLabel* LabR_UI = nullptr; // template
    TLabel* LabRL_U = nullptr; // template
    TLabel* LabRL_I = nullptr; // template
    TLabel* LabRL_P = nullptr; // template
    TLabel* LabR_L = nullptr;  // template
    TLabel* LabR = nullptr;    // template
    TLabel* LabRP_U = nullptr;
    TLabel* LabRP_I = nullptr;
    TLabel* LabURP_Calc = nullptr;
    TLabel* LabRP_P = nullptr;
    TGroupBox* PanelP = nullptr;
    TRadioButton* ch75W = nullptr;
    TRadioButton* ch150W = nullptr;
    TGroupBox* PanelLRP = nullptr;
    TImage* imLRP = nullptr; // the choke legend, and the template of the two chokes per section
    TRadioButton* chR_LRP_24 = nullptr;
    TRadioButton* chR_LRP_16 = nullptr;
    TRadioButton* chR_LRP_6 = nullptr; // hidden; only the settings select it
    TRadioButton* chR_LRP_0 = nullptr; // hidden; only the settings select it
    TGroupBox* GroupBox1 = nullptr;
    TSpeedButton* ButScr = nullptr;
    TButton* Button1 = nullptr;
    TGroupBox* PanelButs = nullptr;
    TSpeedButton* ButADD = nullptr;
    TSpeedButton* ButDel = nullptr;
    TSpeedButton* ButHelp = nullptr;
    TLabel* LabImposs = nullptr;
    TMemo* MemoLog = nullptr;
    QTimer* TimerRefresh = nullptr;
    TPrinterSetupDialog PrinterSetupDialog1;
    TSaveDialog SaveDlg;

    // ---- Program state (all for the whole run) ----
    dp::TCalcState State;     // the regenerator table, U_RP, NumRegs, NowText, DebugLog, ...
    dp::TSchematic Schematic; // the scroll box, wires, templates and owner the groups are made with
    QString StartDir;         // the current directory at start-up: the save dialog's folder
    bool AskFileName = false; // the next screenshot asks for a file name (Shift at the mouse-down)

    // ---- Routines ----
    // The start-up sequence: table reset, settings, first calculation, save-dialog defaults.
    void InitProgram();
    // NowText := the local time of day in the locale's long time format, without the time zone.
    void UpdateNowText();
    // The choke chosen by the radio buttons: 24, else 16, else 6, else none.
    dp::TChoke CurrentChoke() const;
    // The source rating chosen: 75 W (else 150 W).
    bool Source75W() const;
    // Recalculates the chain and paints the results. A calculation that may take more than a few
    // milliseconds runs its steps on a worker; when it is cancelled the results shown before stay,
    // the inputs are shown as they are now and the log says so in one line. A calculation whose
    // arithmetic faults paints what it made before the fault and then throws the fault (EMathError),
    // which the event guard shows in the error box.
    void Calculate();
    // What the window shows now, as a results value; none before the first calculation was painted.
    const dp::TResults* ShownResults() const { return shown_ ? &*shown_ : nullptr; }
    // The inputs the window holds: the supply voltage, the chain and the two choices.
    dp::TChainInputs Inputs() const;
    // Takes the inputs: the groups added or removed at the end of the chain to its count, the values
    // of every regenerator, the supply voltage and the radio buttons. Nothing is recalculated.
    void ApplyInputs(const dp::TChainInputs& inputs);
    // ---- Undo and redo: every change of an input is one step (app/input_steps.h) ----
    QUndoStack* UndoStack() const { return undoStack_; }
    // After a handler changed the inputs in place: one step when they differ from the inputs last
    // calculated (a dialog cancelled without change is none), then the calculation, whose fault is
    // thrown as Calculate throws it.
    void CommitEdit(const QString& text);
    // The same for a change that cannot be calculated (the inputs were stored, then the arithmetic
    // faulted before a calculation): the step is kept, nothing is calculated.
    void RecordUncalculatedEdit(const QString& text);
    // One step to the given inputs (a chain opened, a table's paste): applied and calculated.
    void ChangeInputs(const dp::TChainInputs& after, const QString& text);
    // Applies the inputs and calculates them, for a step undone or redone: a fault (or any other
    // failure) is kept for the handler that asked and thrown there, since nothing may be thrown inside
    // the undo stack.
    void ShowInputs(const dp::TChainInputs& inputs);
    void EditUndo(QObject* Sender);
    void EditRedo(QObject* Sender);

    // ---- Chain files (Main_chains.cpp) ----
    // File names are kept as the bytes the system gives (they need not be UTF-8) wherever they reach
    // the disk again; a QString of a name is for the user's eyes, or a name a dialog gave.
    // The chain file last opened or saved (absolute), as the user reads its name; empty while there is
    // none. The caption names it then ("Расчет токов ДП — линия1.dpchain", marked while the inputs
    // differ from the file).
    QString ChainFile() const;
    // The chain files last opened or saved, the latest first (at most eight).
    QStringList RecentChains() const;
    // The kinds of file "Открыть цепочку…" and "Открыть линию…" offer: chain files and tables of
    // sections.
    static QString OpenFileFilter();
    // "Открыть цепочку…": asks for a chain file and opens it.
    void OpenChainClick(QObject* Sender);
    // "Сохранить цепочку как…": asks for a file and saves the chain and its choices there.
    void SaveChainAsClick(QObject* Sender);
    // The recent chain files as a menu (the submenu "Недавние цепочки" of the menu).
    void FillRecentMenu(QMenu& menu);
    // Opens a chain file: its chain and choices replace the working ones as one step that can be
    // undone, and are calculated (an arithmetic fault is thrown after the painting, as ChangeInputs
    // throws it). A file that cannot be opened changes nothing: the message naming the file and the
    // reason is returned, and shown when show is set.
    std::optional<QString> OpenChainFile(const std::string& path, bool show = true);
    std::optional<QString> OpenChainFile(const QString& path, bool show = true);
    // Saves the chain and its choices into a chain file; a failure is shown. True when saved.
    bool SaveChainFile(const QString& path);
    // Another start of the program for the same settings: the window comes to the front and opens the
    // chain file it was given (its name on disk; empty: none) as soon as no dialog or menu of this
    // window is open. False when the window has closed (the program is ending) and takes nothing any
    // more.
    bool TakeOtherStart(const std::string& chainFile);

    // ---- The feeding plan of a line (Main_plan.cpp) ----
    // "План питания…" (Ctrl+L): the plan window for the line last opened; with none, for the working
    // chain taken as a line.
    void PlanKey(QObject* Sender);
    // Shows the plan window (made when first asked for) for line, named as the user knows it, from
    // file (its name on disk; empty: none); the working chain stays as it is.
    void ShowPlan(const dp::TLine& line, const QString& name, const std::string& file);
    // "Открыть линию…" of the plan window: asks for a line's file (a table of sections or a chain file)
    // and opens it there.
    void OpenLineClick(QObject* Sender);
    // Opens a table of sections (settings/survey_file.h; its name on disk): up to MaxRegs sections
    // become the working chain as one undo step, more open the plan window for them as a line. A file
    // that is not read changes nothing: the message naming the file and the reason is returned, and
    // shown when show is set.
    std::optional<QString> OpenSurveyFile(const std::string& path, bool show = true);
    // The plan window, once made.
    dp::TPlanWindow* PlanWindow() const { return planWindow_; }
    // The plan's settings as the settings file keeps them.
    dp::TPlanSettings PlanSettings() const { return planSettings_.value_or(dp::TPlanSettings{}); }
    // Where the working chain came from when it is no chain file: a chain of a plan or a survey
    // ("линия30.csv: цепочка 3 (R51–R75)"); empty otherwise. The caption names it.
    QString ChainOrigin() const { return chainOrigin_; }
    // The name an export of the working chain proposes, without the suffix: the chain file's, else one
    // made from where the chain came from (never a survey's own name), else one after its length.
    QString ExportBaseName() const;
    // The name of the working chain on a report's pages.
    QString ReportChainName() const;
    // The files the working chain and the line planned came from, which nothing written may replace.
    std::vector<dp::TOwnFile> OwnFiles() const;

    // ---- The menu of every action (Main_access.cpp) ----
    // The menu, opened by the right mouse button anywhere in the window, by the Menu key, Shift+F10
    // or F10, and by the menu button at the right end of the status bar.
    QMenu* ActionMenu() const { return menu_; }
    QToolButton* MenuButton = nullptr;
    // The action of the row whose menu text (without "&") is text; nullptr when there is none.
    QAction* ActionNamed(const QString& text) const;
    // Opens the menu at a point of the screen.
    void ShowMenu(QPoint globalPos);
    // The menu for the keyboard: at the control that has the focus (the log adds its own edit menu).
    void MenuKey(QObject* Sender);
    // "Клавиши": the window that lists every key, the chain table's too.
    void KeysClick(QObject* Sender);
    // The window an action was asked from: the chain table while one of its keys, menu entries or
    // buttons runs an action of this window, else this window. Dialogs open over it.
    QWidget* ActionWindow();
    // Says what an action did where it was asked from, on that window's status line, without a box
    // that would take the next key. This window's line shows it for a while, then what it showed before.
    void SayDone(const QString& text);

    // What the settings file stores of this window now.
    dp::TSettingsRecord SettingsRecord() const;
    // Takes a settings record: its inputs, then its outer size and place, and its maximised state (the
    // size and place are then those it returns to). Nothing is recalculated.
    void ApplySettings(const dp::TSettingsRecord& record);
    // Keeps the recovery file while the window runs (app/recovery_writer.h).
    dp::TRecoveryWriter& RecoveryWriter() { return recovery_; }
    // Another program runs on this settings file and could not be handed this start: this window
    // writes neither the settings nor a recovery file, restores none, and its log and status line say
    // so, naming the holder when it is known ("пользователь ivanov, процесс 1234"). Before start-up
    // (CreateMainWindow calls it).
    void YieldSettingsFile(const QString& holder = QString());
    bool SettingsYielded() const { return settingsYielded_; }
    // The worker and progress window of long calculations.
    dp::TCalculationRunner& CalculationRunner() { return runner_; }
    // The window has been closed (its close wrote the settings): the program is ending.
    bool Closed() const { return closed_; }

    // Outer window geometry as the settings store it: the frame the window system draws included.
    // Left and Top place the outer frame (under X11 move() does exactly that). Width and Height are
    // the outer size: until the window system has reported its frame (before the first showing, or
    // without a window manager) the client area takes the whole outer size asked for, and the outer
    // size asked for is what Width and Height report; once the frame is known the client area is
    // corrected once so that the outer size is the one asked for. Reading and writing them thus
    // round-trips exactly, whatever frame the window manager draws. On Wayland the compositor places
    // the window and never tells a client where: Left and Top there are the place last asked for
    // (the stored one), which the file keeps for a later run under X11.
    static constexpr int kDesignOuterWidth = 834;
    static constexpr int kDesignOuterHeight = 478;
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    // The frame around the client area as the window system reports it now (none before the
    // window exists or without a window manager).
    QMargins FrameMargins() const;

    // Writes the settings unless this run has already written exactly these, or the window has
    // closed (its close wrote the last state): closing the window, a termination signal and the
    // end of the desktop session may all come at shut-down, and the session manager may ask for
    // the data while the window stays open. Returns what failed when a write failed; a state whose
    // write failed is tried again by the next call.
    std::optional<dp::TSaveFailure> SaveSettingsOnce();
    // Closes the window for an end that no user asked for (a termination signal): as the close box
    // does, except that a failed write of the settings is not reported.
    void CloseWithoutUser();
    // The same when the display has gone (the X server or the session manager died and the process
    // is ending): the window system can no longer be asked, so the geometry written is the outer
    // frame last seen while it lived.
    void SaveSettingsWithoutDisplay();

    // ---- Event handlers (the sender is the control that fired) ----
    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender);
    void TimerRefreshTimer(QObject* Sender);
    void ButHelpClick(QObject* Sender);
    void ch75WClick(QObject* Sender);
    // Schematic work (Main_schematic.cpp).
    void ButADDClick(QObject* Sender);
    void ButDelClick(QObject* Sender);
    void LabRClick(QObject* Sender);
    void LabRP_UClick(QObject* Sender);
    // Output work (Main_output.cpp).
    void ButScrMouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ButScrClick(QObject* Sender);
    void Button1Click(QObject* Sender);
    // Keys of the screenshot: Ctrl+S under the default name, Ctrl+Shift+S asking for the name.
    void ScreenshotKey(QObject* Sender);
    void ScreenshotAskKey(QObject* Sender);
    // The whole chain out of the program: its table as a CSV file (Ctrl+E), its report as a PDF file
    // (Ctrl+R) or printed through a print preview (Ctrl+Shift+P). Only the results of a finished
    // calculation of the inputs shown go out; otherwise a message says why not.
    void ExportCsvClick(QObject* Sender);
    void ReportPdfClick(QObject* Sender);
    void ReportPreviewClick(QObject* Sender);

    // The radio buttons of the two choices; selecting one recalculates, as a click does, except
    // while inputs are being applied.
    void SelectSourcePower(bool is75W);
    void SelectChoke(dp::TChoke choke);

    // ---- Edits of the whole chain (Main_edits.cpp) ----
    // "Новая цепочка" (Ctrl+N): one regenerator and every input as a start without settings has them,
    // as one step; no chain file is named any more.
    void NewChainClick(QObject* Sender);
    // "Наименьшее напряжение ДП" (Ctrl+M): the supply voltage becomes the lowest that feeds the chain
    // (design answer (a) of calc/design.h), as one step; where no voltage feeds it, nothing changes and
    // a message says why.
    void LowestSupplyClick(QObject* Sender);

    // ---- The chain table and finding a place (Main_table.cpp) ----
    // Ctrl+T: shows the chain table window (made when first asked for) in front.
    void ChainTableKey(QObject* Sender);
    // Ctrl+G: asks for a regenerator's number and goes to it: its resistance takes the focus on the
    // schematic, and the table, when shown, selects its row.
    void GoToRegeneratorKey(QObject* Sender);
    // Home and End: the first value of the schematic (the supply voltage) or its last (the last
    // regenerator's power) takes the focus.
    void FocusFirstValue(QObject* Sender);
    void FocusLastValue(QObject* Sender);
    // Scrolls the schematic so that the group of regenerator n (1..NumRegs) is in view.
    void ScrollToGroup(int n);
    // The regenerator whose value on the schematic has the focus; 0 when no such value has it.
    int FocusedGroup() const;
    // The chain table window, once made.
    dp::TChainTableWindow* ChainTable() const { return chainTable_; }
    // The inputs of the last calculation that was not cancelled: what the results shown belong to.
    const std::optional<dp::TChainInputs>& ShownResultsInputs() const { return shownFor_; }

    // Paints a results value: every text and colour it has onto its label, the notice, the log.
    void PaintResults(const dp::TResults& results);
    // The label a source result is written to, and the label of regenerator index (1..NumRegs) that
    // shows a result text.
    TLabel* SourceLabel(dp::TSourceLabel label) const;
    TLabel* RegLabel(int index, dp::TRegLabel label) const;

signals:
    // A calculation's results (or a cancelled one's) have been painted.
    void ResultsPainted();

public:
    // The schematic's own background, the light face of the default theme.
    static inline const QColor kSchematicBackground{239, 239, 239};
    // A colour of the results as the schematic shows it: black as it is, the red of a broken limit
    // dark enough to read on the schematic's background.
    static QColor SchematicColor(uint32_t rgb);
    // The contrast the red marks are made for: a little above 4.5, because the smoothed strokes of
    // the small font mix even their darkest pixels a few percent with the background.
    static constexpr double kMarkContrast = 4.7;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateComponents();
    // The colours taken from the desktop (the option boxes' background, the notice's red made readable
    // on the window) and the schematic's own background; again whenever the desktop theme changes.
    void ApplyThemeColors();
    // Keyboard and screen readers (Main_access.cpp): the action keys, the names of the controls, a
    // group's descriptions and its place in the tab order; appending and removing a group with them.
    void CreateKeys();
    void CreateNavigationKeys(); // Home and End (Main_table.cpp)
    void CreateMenu();
    // Every action, a section per group, added to menu.
    void AddActionSections(QMenu& menu) const;
    // The actions' keys and menu in the chain table window (Main_access.cpp).
    void ShareActionsWithTable();
    // Runs an action's handler asked from the chain table: ActionWindow and SayDone go there; an error
    // shows in the error box.
    void RunFromTable(void (TForm1::*handler)(QObject*), QObject* sender);
    // The texts and states of the actions that follow the undo stack and the recent chains.
    void RefreshActions();
    void DescribeComponents();
    void DescribeGroup(int n);
    void PlaceGroupInTabOrder(int n);
    void AddRegeneratorGroup();
    void DeleteRegeneratorGroup();
    // Resizes the client area so that the outer size becomes the one asked for, once the window
    // system reports a frame.
    void ApplyPendingOuterSize();
    void ResizeClient(QSize size);
    // The outer size and place, then the maximised state.
    void ApplyGeometry(const dp::TWindowGeometry& geometry);
    // Start-up from the settings, or from the recovery file of a run that did not end cleanly; returns
    // the error of the start-up calculation, else an empty text.
    std::string StartFromSettings();
    // A line of the log after the time of day.
    void NoteInLog(const QString& text);
    // Says where this run keeps its recovery file when not where it should be, or that it keeps none
    // (SayRecoveryOff), and has a failed write said as it happens.
    void CheckRecoveryPlace();
    // The log and the status line tell once that no recovery file is kept (error: why a write failed).
    void SayRecoveryOff(int error);
    // Notes the outer frame while the window system can still be asked for it.
    void RememberOuterFrame();
    // Whether the window system reports where the window is (X11 does, Wayland does not).
    static bool WindowPositionKnown();

    // The caption: as designed while no chain file was opened or saved, else naming the file.
    void UpdateCaption();
    // Notes a chain file opened or saved (its name on disk): the caption, the recent list.
    void RememberChainFile(const std::string& path, const dp::TChainInputs& inFile);
    // At start-up: the chain file last opened or saved (the first of the recent ones) is the working
    // chain's again, and the caption names it, when the inputs are still the ones it holds.
    void NameChainFileOfStart();
    // Notes a working chain that came from elsewhere than a chain file (origin, the base of its
    // exports' names), holding inputs; the chain file is no longer the working chain's.
    void RememberChainOrigin(const QString& origin, const QString& exportBase, const std::string& file,
                             const dp::TChainInputs& inputs);
    // The chain file of a drag (its name on disk), when it carries exactly one local file.
    static std::optional<std::string> DroppedChainFile(const QMimeData* data);
    // Opens the chain files that other starts of the program handed over, once nothing is open over
    // the window.
    void OpenHandedOverChains();

    // An export of the working chain asked from ActionWindow(), named after the chain.
    dp::TExportRequest ChainExport(const QString& caption, const QString& filter, const QString& suffix,
                                   dp::TOutputKind output);

    // Runs the calculation (its steps on the worker when they may take long) and paints its results,
    // or a cancelled one's; returns the error of a calculation that faulted, else an empty text.
    std::string CalculateAndPaint();
    // Throws what failed in the last step the undo stack ran, if anything did.
    void ThrowStepFault();

    dp::TCalculationRunner runner_{this};
    std::optional<dp::TResults> shown_; // what the window shows; none before the first painting
    QUndoStack* undoStack_ = nullptr;
    dp::TChainInputs committed_;           // the inputs the window last calculated or recorded as a step
    std::exception_ptr stepFault_;         // what failed in a step applied, undone or redone (ShowInputs)
    bool applyingInputs_ = false;          // ApplyInputs selects radio buttons: no recalculation then
    QSize pendingOuter_;                   // outer size asked for and not yet confirmed with a known frame
    QSize requestedClient_;                // the client size this window last asked for
    QSize maximizedClient_;                // the client size last seen while maximised
    QRect lastOuter_;                      // the outer frame last seen while the display lived
    QRect normalOuter_;                    // the outer frame last seen while not maximised
    QPoint askedPosition_;                 // where the outer frame was last asked to be
    std::atomic<bool> displayGone_{false}; // set by a save on the way out, on whichever thread runs it
    bool closed_ = false;                  // FormClose has run and written the settings
    bool closingWithoutUser_ = false;      // CloseWithoutUser is closing the window
    bool settingsYielded_ = false;         // YieldSettingsFile: another program writes the settings
    QString settingsHolder_;               // that program, when known
    bool recoveryOffSaid_ = false;         // the log has said that no recovery file is kept
    std::optional<dp::TSettingsRecord> savedSettings_; // what this run last wrote
    std::optional<dp::TChainInputs> shownFor_;         // the inputs the results shown were calculated from
    dp::TChainTableWindow* chainTable_ = nullptr;      // the chain table window, a child of this one
    dp::TRecoveryWriter recovery_{this, [this] { return SettingsRecord(); }};
    dp::TExportQuestion exports_{[this] { return StartDir; }}; // every export's question, and their folder
    std::string chainFile_;                 // the chain file last opened or saved (its name on disk)
    dp::TChainInputs chainFileInputs_;      // the inputs that file held then (or the origin's chain)
    QString chainOrigin_;                   // where the working chain came from when not from chainFile_
    QString exportBase_;                    // the base of its exports' names then
    std::string originFile_;                // the table of sections it came from then (its name on disk)
    dp::TPlanWindow* planWindow_ = nullptr; // the plan window, a child of this one
    // Its settings, as the settings file keeps them; none while the file has none and none were chosen.
    std::optional<dp::TPlanSettings> planSettings_;
    // The line last opened for its plan, its name and its file; none before one.
    std::optional<dp::TLine> lastLine_;
    QString lastLineName_;
    std::string lastLineFile_; // its name on disk
    // The recent chain files as the settings keep them (on-disk names), none while there is no list.
    std::optional<std::vector<std::string>> recentChains_;
    std::vector<std::string>
        handedOver_; // chain files other starts handed over (or dropped), still to be opened
    QMenu* menu_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QWidget* askedFrom_ = nullptr;  // the window an action running now was asked from (none: this one)
    QString statusNote_;            // what the status line showed before SayDone's line
    QString doneShown_;             // SayDone's line while the status line shows it
    std::vector<QAction*> actions_; // one per row of the action table, in its order
};

// The main window; set as soon as its construction starts.
extern TForm1* Form1;

// Creates the main window and runs its creation handler (start-up) while it is still hidden; then
// opens the chain file given (its name on disk; empty: none) as one step after the stored chain. A
// file that does not open is reported once the event loop runs. settingsYielded: another program runs
// on the settings file (TForm1::YieldSettingsFile), settingsHolder names it when known.
TForm1* CreateMainWindow(const std::string& chainFile = {}, bool settingsYielded = false,
                         const QString& settingsHolder = {});

// What ending the program from outside does with the main window Form1 (whichever it is then).
dp::TShutdownActions MainWindowShutdownActions();
