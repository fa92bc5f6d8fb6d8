#include "app/Main.h"

#include "app/input_steps.h"
#include "app/uAbout.h"
#include "app/uTimes.h"
#include "calc/results.h"
#include "calc/solver.h"
#include "controls/contrast.h"
#include "controls/controls.h"
#include "controls/dialogs.h"
#include "controls/window_frame.h"
#include "schematic/groups.h"
#include "settings/app_settings.h"
#include "table/chain_table_window.h"
#include "util/math_errors.h"

#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTimer>
#include <QUndoStack>
#include <QWindow>

#include <algorithm>
#include <utility>

TForm1* Form1 = nullptr;

// The pictures are compiled into the widget library; a static library needs them registered once.
static void InitPictures() {
    Q_INIT_RESOURCE(app_resources);
}

namespace {

// The proposed name of the first screenshot save dialog, in the start-up directory.
constexpr const char* kDefaultScreenshotName = "Schema1.jpg";

// How many steps can be undone.
constexpr int kUndoSteps = 5000;

// Design size of the client area and design position of the outer frame.
constexpr int kDesignClientWidth = 818;
constexpr int kDesignClientHeight = 439;
constexpr int kDesignLeft = 256;
constexpr int kDesignTop = 119;

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    Form1 = this;
    undoStack_ = new QUndoStack(this);
    undoStack_->setUndoLimit(kUndoSteps);
    // Every step done, undone or redone reaches the recovery file.
    connect(undoStack_, &QUndoStack::indexChanged, this, [this] { recovery_.Changed(); });
    InitPictures();
    setWindowTitle(QStringLiteral("Расчет токов ДП"));
    setFont(dp::ToQFont(TFont{}));
    CreateComponents();
    ApplyThemeColors();
    CreateKeys();
    CreateNavigationKeys();
    CreateMenu();
    DescribeComponents();
    // The caption marks a chain file whose inputs the window no longer holds.
    connect(this, &TForm1::ResultsPainted, this, [this] { UpdateCaption(); });
    connect(undoStack_, &QUndoStack::indexChanged, this, [this] { UpdateCaption(); });
    Schematic = {.Box = PanelSch,
                 .LineA = LineA,
                 .LineB = LineB,
                 .LineRP = LineRP,
                 .Owner = this,
                 .shRR = shRR,
                 .LabR_UI = LabR_UI,
                 .LabR_L = LabR_L,
                 .LabR = LabR,
                 .LineReg = LineReg,
                 .ShRL = ShRL,
                 .LabRL_P = LabRL_P,
                 .LabRL_I = LabRL_I,
                 .LabRL_U = LabRL_U,
                 .imLRP = imLRP};
    ResizeClient(QSize(kDesignClientWidth, kDesignClientHeight));
    pendingOuter_ = QSize(kDesignOuterWidth, kDesignOuterHeight);
    askedPosition_ = QPoint(kDesignLeft, kDesignTop);
    move(askedPosition_);
    dp::ArrangeAlignedControls(this); // the bands the component table docks
    PanelSch->UpdateExtent();
}

TForm1::~TForm1() {
    // The table reads this window's controls: it goes first, before the undo stack and controls it watches.
    delete chainTable_;
    // The undo stack, a child, is cleared as it goes, after this window's members: it tells nobody.
    undoStack_->disconnect(this);
    if (Form1 == this) Form1 = nullptr;
}

TForm1* CreateMainWindow(const std::string& chainFile, bool settingsYielded, const QString& settingsHolder) {
    auto* form = new TForm1();
    if (settingsYielded) form->YieldSettingsFile(settingsHolder);
    dp::RunGuarded([form] { form->FormCreate(form); });
    if (!chainFile.empty() && !form->Closed()) {
        std::optional<QString> message;
        dp::RunGuarded([&] { message = form->OpenChainFile(chainFile, false); });
        // Told over the window, once it shows.
        if (message) {
            QTimer::singleShot(0, form, [text = *message] { dp::ShowMessage(text, dp::TMsgIcon::Warning); });
        }
    }
    return form;
}

dp::TShutdownActions MainWindowShutdownActions() {
    return {.CloseWindow =
                [] {
                    if (Form1 != nullptr) Form1->CloseWithoutUser();
                },
            .SaveSettings =
                [] {
                    if (Form1 != nullptr) Form1->SaveSettingsOnce();
                },
            .SaveSettingsWithoutDisplay =
                [] {
                    if (Form1 != nullptr) Form1->SaveSettingsWithoutDisplay();
                }};
}

// ---- Start-up, clock, shut-down ----

void TForm1::InitProgram() {
    State.DebugLog = false;
    UpdateNowText();
    State.NumRegs = 0;
    dp::ResetTable(State);
    const std::string error = StartFromSettings();
    NameChainFileOfStart();
    AskFileName = false;
    StartDir = QDir::currentPath();
    SaveDlg.InitialDir = StartDir;
    SaveDlg.FileName = StartDir + u'/' + QString::fromLatin1(kDefaultScreenshotName);
    // A stored chain the arithmetic cannot calculate is shown as far as it went, and the fault is
    // reported once the start-up is complete.
    if (!error.empty()) throw dp::EMathError(error);
}

void TForm1::UpdateNowText() {
    State.NowText = dp::TimeOfDayText(QTime::currentTime(), QLocale()).toStdString();
}

dp::TChoke TForm1::CurrentChoke() const {
    if (chR_LRP_24->Checked()) return dp::TChoke::R24;
    if (chR_LRP_16->Checked()) return dp::TChoke::R16;
    if (chR_LRP_6->Checked()) return dp::TChoke::R6;
    return dp::TChoke::None;
}

bool TForm1::Source75W() const {
    return ch75W->Checked();
}

void TForm1::Calculate() {
    if (const std::string error = CalculateAndPaint(); !error.empty()) throw dp::EMathError(error);
}

std::string TForm1::CalculateAndPaint() {
    // The calculation rewrites the texts of the groups, and an auto-sized text grows or shrinks with
    // them: the scroll extent follows, so the last group's texts stay reachable. Also when the
    // calculation fails part-way, since the texts written up to then have their new sizes.
    struct TFitExtent {
        TScrollBox* Box;
        ~TFitExtent() { Box->UpdateExtent(); }
    } fit{PanelSch};
    const bool is75W = Source75W();
    const dp::TChoke choke = CurrentChoke();
    dp::TResults results;
    if (dp::MostRecordUpdates(State) <= dp::kInPlaceRecordUpdates) {
        results = dp::Calculate(State, is75W, choke);
    } else {
        dp::PrepareCalculation(State, choke);
        dp::TCalculationRunner::TOutcome outcome = runner_.Run(State);
        if (!outcome.Finished) {
            PaintResults(dp::CancelledOver(State, ShownResults()));
            return {};
        }
        // As in place: a fault leaves the fields the steps reached and no results; the log's time is
        // the one the calculation started at.
        dp::TakeComputedResults(State, *outcome.Run);
        try {
            if (outcome.Error) std::rethrow_exception(outcome.Error);
            results = dp::MakeResults(*outcome.Run, is75W, choke);
        } catch (const dp::EMathError& e) {
            results = dp::StepsFaulted(State, is75W, choke, e.what());
        }
    }
    shownFor_ = Inputs(); // a cancelled calculation leaves the results, and these, of the inputs before
    PaintResults(results);
    return results.Error;
}

void TForm1::FormCreate(QObject*) {
    InitProgram();
}

void TForm1::FormClose(QObject*) {
    const std::optional<dp::TSaveFailure> failure = SaveSettingsOnce();
    closed_ = true; // the program ends now: nothing after this close writes again
    recovery_.Stop();
    // The user who closes the window learns once that this run's settings are not kept, and where
    // and why; the window then closes all the same. An end that no user asked for stays silent.
    if (failure && !closingWithoutUser_) {
        dp::ShowMessage(QString::fromStdString(dp::SaveFailureMessage(*failure)), dp::TMsgIcon::Warning);
    }
}

void TForm1::CloseWithoutUser() {
    closingWithoutUser_ = true;
    close();
    closingWithoutUser_ = false;
}

std::optional<dp::TSaveFailure> TForm1::SaveSettingsOnce() {
    // The program that holds the settings file writes it.
    if (closed_ || settingsYielded_) return std::nullopt;
    dp::TSettingsRecord record = SettingsRecord();
    if (savedSettings_ == record) {
        recovery_.Discard(record);
        return std::nullopt;
    }
    std::optional<dp::TSaveFailure> failure = dp::SaveSettings(record);
    if (failure) {
        // A state whose write failed is not written: the next occasion tries again. Meanwhile it
        // stays in the recovery file, where that can be written, for the next start to restore.
        recovery_.WriteNow();
    } else {
        // The settings hold this state: a clean end leaves no recovery file.
        recovery_.Discard(record);
        savedSettings_ = std::move(record);
    }
    return failure;
}

void TForm1::SaveSettingsWithoutDisplay() {
    displayGone_ = true;
    SaveSettingsOnce();
}

void TForm1::TimerRefreshTimer(QObject*) {
    dp::RestartTimer(*TimerRefresh, 1000);
    UpdateNowText();
}

void TForm1::ButHelpClick(QObject*) {
    if (FAbout == nullptr) FAbout = new TFAbout();
    dp::Dialogs().ShowModal(*FAbout);
}

void TForm1::ch75WClick(QObject* Sender) {
    if (applyingInputs_) return; // the inputs taken at once are calculated once, after
    const bool source = Sender == ch75W || Sender == ch150W;
    CommitEdit(QString::fromUtf8(source ? "Мощность источника" : "Дроссель"));
}

// ---- Undo and redo ----

void TForm1::CommitEdit(const QString& text) {
    dp::TChainInputs after = Inputs();
    if (after != committed_) {
        undoStack_->push(new dp::TInputsStep(*this, committed_, after, text, true));
        committed_ = std::move(after);
    }
    Calculate();
}

void TForm1::RecordUncalculatedEdit(const QString& text) {
    dp::TChainInputs after = Inputs();
    if (after == committed_) return;
    undoStack_->push(new dp::TInputsStep(*this, committed_, after, text, true));
    committed_ = std::move(after);
}

void TForm1::ChangeInputs(const dp::TChainInputs& after, const QString& text) {
    if (after == committed_) {
        ShowInputs(after);
    } else {
        undoStack_->push(new dp::TInputsStep(*this, committed_, after, text, false)); // applies it
    }
    ThrowStepFault();
}

void TForm1::ShowInputs(const dp::TChainInputs& inputs) {
    // Runs inside the undo stack, which an exception must not leave: the step would be lost half made
    // (the inputs applied, no step pushed, nothing told of the change).
    try {
        ApplyInputs(inputs);
        committed_ = inputs;
        if (const std::string error = CalculateAndPaint(); !error.empty())
            stepFault_ = std::make_exception_ptr(dp::EMathError(error));
    } catch (...) {
        stepFault_ = std::current_exception();
    }
}

void TForm1::ThrowStepFault() {
    if (std::exception_ptr fault = std::exchange(stepFault_, nullptr)) std::rethrow_exception(fault);
}

void TForm1::EditUndo(QObject*) {
    undoStack_->undo();
    ThrowStepFault();
}

void TForm1::EditRedo(QObject*) {
    undoStack_->redo();
    ThrowStepFault();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The close is never vetoed: a long calculation is abandoned, the settings are written and the
    // window closes.
    runner_.Cancel();
    // A value still being typed into the table is kept as Enter would keep it (or dropped when it is
    // not valid), uncalculated: the settings written next hold it.
    if (chainTable_ != nullptr) dp::RunGuarded([this] { chainTable_->TakeOpenEdit(); });
    dp::RunGuarded([this] { FormClose(this); });
    event->accept();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    dp::ArrangeAlignedControls(this); // the bands the component table docks
    // A size this window did not ask for (the user's, or the window manager's) is the size now. A
    // maximised window keeps the outer size asked for until it returns to it, and the maximised size
    // may still come while the window manager brings the window back.
    if (isMaximized())
        maximizedClient_ = event->size();
    else if (isVisible() && event->size() != requestedClient_ && event->size() != maximizedClient_)
        pendingOuter_ = QSize();
    ApplyPendingOuterSize();
    RememberOuterFrame();
    if (isVisible()) recovery_.Changed();
}

void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    ApplyPendingOuterSize();
    RememberOuterFrame();
    if (isVisible()) recovery_.Changed();
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && PanelSch != nullptr) ApplyThemeColors();
    if (event->type() == QEvent::WindowStateChange) {
        // Back from the maximised state with the outer size still to be made: corrected once the window
        // manager has given the client area back the size it had (now, or with the next resizing).
        ApplyPendingOuterSize();
        RememberOuterFrame();
        if (isVisible()) recovery_.Changed();
    }
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ApplyPendingOuterSize();
    RememberOuterFrame();
    // Some window managers report the frame without moving or resizing the window.
    if (pendingOuter_.isValid()) dp::WhenFramed(*this, [this](QMargins) { ApplyPendingOuterSize(); });
}

// ---- Inputs and settings as values ----

dp::TChainInputs TForm1::Inputs() const {
    return dp::InputsOf(State, Source75W(), CurrentChoke());
}

void TForm1::ApplyInputs(const dp::TChainInputs& inputs) {
    const int count = std::clamp<int>(static_cast<int>(inputs.Regs.size()), 1, dp::MaxRegs);
    while (State.NumRegs > count) DeleteRegeneratorGroup();
    while (State.NumRegs < count) AddRegeneratorGroup();
    State.U_RP = inputs.U_RP;
    for (int i = 1; i <= count && i <= static_cast<int>(inputs.Regs.size()); ++i)
        dp::SetInputs(State.Regs[static_cast<size_t>(i)], inputs.Regs[static_cast<size_t>(i - 1)]);
    struct TApplying {
        bool& Flag;
        ~TApplying() { Flag = false; }
    } applying{applyingInputs_};
    applyingInputs_ = true;
    SelectSourcePower(inputs.Is75W);
    SelectChoke(inputs.Choke);
}

dp::TSettingsRecord TForm1::SettingsRecord() const {
    // A maximised window stores the frame it returns to.
    const bool maximized = isMaximized();
    const QRect outer =
        maximized && normalOuter_.isValid() ? normalOuter_ : QRect(Left(), Top(), Width(), Height());
    return {.Chain = Inputs(),
            .Geometry = {.Left = outer.left(),
                         .Top = outer.top(),
                         .Width = outer.width(),
                         .Height = outer.height(),
                         .Maximized = maximized},
            .RecentChains = recentChains_,
            .Plan = planSettings_};
}

void TForm1::ApplySettings(const dp::TSettingsRecord& record) {
    recentChains_ = record.RecentChains;
    planSettings_ = record.Plan;
    ApplyInputs(record.Chain);
    ApplyGeometry(record.Geometry);
}

void TForm1::ApplyGeometry(const dp::TWindowGeometry& geometry) {
    // The frame is the one the window returns to from the maximised state: set while not maximised.
    if (isMaximized()) setWindowState(windowState() & ~Qt::WindowMaximized);
    SetWidth(geometry.Width);
    SetHeight(geometry.Height);
    SetLeft(geometry.Left);
    SetTop(geometry.Top);
    if (geometry.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void TForm1::SelectSourcePower(bool is75W) {
    (is75W ? ch75W : ch150W)->SetChecked(true);
}

void TForm1::SelectChoke(dp::TChoke choke) {
    switch (choke) {
    case dp::TChoke::R24:
        chR_LRP_24->SetChecked(true);
        break;
    case dp::TChoke::R16:
        chR_LRP_16->SetChecked(true);
        break;
    case dp::TChoke::R6:
        chR_LRP_6->SetChecked(true);
        break;
    case dp::TChoke::None:
        chR_LRP_0->SetChecked(true);
        break;
    }
}

// ---- Geometry as the settings see it ----

QMargins TForm1::FrameMargins() const {
    return dp::FrameMarginsOf(*this);
}

void TForm1::RememberOuterFrame() {
    if (displayGone_) return;
    lastOuter_ = QRect(Left(), Top(), Width(), Height());
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        normalOuter_ = lastOuter_;
}

bool TForm1::WindowPositionKnown() {
    // A Wayland client's own position is made up by the toolkit: the client area at 0, 0, the frame
    // it decorates itself with at negative coordinates.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

int TForm1::Left() const {
    if (displayGone_) return lastOuter_.left();
    return WindowPositionKnown() ? pos().x() : askedPosition_.x();
}
int TForm1::Top() const {
    if (displayGone_) return lastOuter_.top();
    return WindowPositionKnown() ? pos().y() : askedPosition_.y();
}
int TForm1::Width() const {
    if (displayGone_) return lastOuter_.width();
    if (pendingOuter_.isValid()) return pendingOuter_.width();
    const QMargins frame = FrameMargins();
    return width() + frame.left() + frame.right();
}
int TForm1::Height() const {
    if (displayGone_) return lastOuter_.height();
    if (pendingOuter_.isValid()) return pendingOuter_.height();
    const QMargins frame = FrameMargins();
    return height() + frame.top() + frame.bottom();
}
void TForm1::SetLeft(int v) {
    askedPosition_.setX(v);
    move(v, Top());
    RememberOuterFrame();
}
void TForm1::SetTop(int v) {
    askedPosition_.setY(v);
    move(Left(), v);
    RememberOuterFrame();
}
void TForm1::SetWidth(int v) {
    pendingOuter_ = QSize(std::max(1, v), Height());
    const QMargins frame = FrameMargins();
    ResizeClient(QSize(std::max(1, v - frame.left() - frame.right()), height()));
    if (!frame.isNull()) pendingOuter_ = QSize(); // the frame is known: the size is final
    RememberOuterFrame();
}
void TForm1::SetHeight(int v) {
    pendingOuter_ = QSize(Width(), std::max(1, v));
    const QMargins frame = FrameMargins();
    ResizeClient(QSize(width(), std::max(1, v - frame.top() - frame.bottom())));
    if (!frame.isNull()) pendingOuter_ = QSize();
    RememberOuterFrame();
}

void TForm1::ResizeClient(QSize size) {
    requestedClient_ = size;
    resize(size);
}

void TForm1::ApplyPendingOuterSize() {
    // A maximised window is sized by the window manager; the outer size waits until the client area is
    // back at the size this window asked for, which its normal frame is drawn around.
    if (!pendingOuter_.isValid() || !isVisible() || isMaximized() || size() != requestedClient_) return;
    const QMargins frame = FrameMargins();
    if (frame.isNull()) return; // no frame reported (yet): the client area is the outer size
    const QSize outer = pendingOuter_;
    pendingOuter_ = QSize();
    ResizeClient(QSize(std::max(1, outer.width() - frame.left() - frame.right()),
                       std::max(1, outer.height() - frame.top() - frame.bottom())));
}

// ---- Results onto the window ----

QColor TForm1::SchematicColor(uint32_t rgb) {
    return dp::ReadableOn(QColor::fromRgb(rgb), kSchematicBackground, kMarkContrast);
}

TLabel* TForm1::SourceLabel(dp::TSourceLabel label) const {
    switch (label) {
    case dp::TSourceLabel::LabRP_U:
        return LabRP_U;
    case dp::TSourceLabel::LabURP_Calc:
        return LabURP_Calc;
    case dp::TSourceLabel::LabRP_I:
        return LabRP_I;
    case dp::TSourceLabel::LabRP_P:
        return LabRP_P;
    }
    return nullptr;
}

TLabel* TForm1::RegLabel(int index, dp::TRegLabel label) const {
    if (index < 1 || index > State.NumRegs) return nullptr;
    const dp::TGroupCopy* copy = dp::GroupCopyShowing(label);
    return copy != nullptr ? static_cast<TLabel*>(copy->Copy(State.Regs[static_cast<size_t>(index)]))
                           : nullptr;
}

void TForm1::PaintResults(const dp::TResults& results) {
    for (int i = 0; i < dp::kSourceLabelCount; ++i) {
        const auto label = static_cast<dp::TSourceLabel>(i);
        TLabel* l = SourceLabel(label);
        if (const std::optional<uint32_t>& rgb = results.Color(label)) {
            TFont f = l->Font();
            f.Color = SchematicColor(*rgb);
            l->SetFont(f);
        }
        if (const std::optional<std::string>& text = results.Source(label))
            l->SetCaption(QString::fromStdString(*text));
    }
    if (results.ImpossVisible) LabImposs->SetVisible(*results.ImpossVisible);
    if (results.ImpossCaption) LabImposs->SetCaption(QString::fromStdString(*results.ImpossCaption));
    // A group that is no longer on the schematic has no labels to write.
    const int groups = std::min<int>(static_cast<int>(results.Regs.size()), State.NumRegs);
    for (int i = 1; i <= groups; ++i) {
        const dp::TRegResult& g = results.Regs[static_cast<size_t>(i - 1)];
        for (int k = 0; k < dp::kRegLabelCount; ++k) {
            const auto label = static_cast<dp::TRegLabel>(k);
            if (!g[label]) continue;
            if (TLabel* l = RegLabel(i, label)) l->SetCaption(QString::fromStdString(*g[label]));
        }
    }
    if (results.LogCleared) MemoLog->clear();
    for (const std::string& line : results.Log) MemoLog->appendPlainText(QString::fromStdString(line));
    shown_ = shown_ ? dp::PaintedOver(*shown_, results) : results;
    emit ResultsPainted();
}
