/*
 * Runs the plan window: it holds a line, the plan settings read from its own fields, and the last
 * plan found with the line object it was found for. A settings edit or a new line calls Recompute,
 * which hands the line and settings to a background worker and remembers the request's id;
 * TakeOutcome accepts only the outcome of that id, then fills the table model, the strip and the
 * summary. ShowState derives every label, placeholder and button state from computing_, lastEnd_
 * and whether the plan still matches the line and settings. The table's current row and the
 * strip's selection follow each other, and both can open a chain or save a report through the
 * callbacks in link_.
 */
#include "plan/plan_window.h"

#include "calc/limits.h"
#include "calc/plan_words.h"
#include "calc/progress.h"
#include "calc/results.h"
#include "calc/verdict_words.h"
#include "controls/contrast.h"
#include "controls/dialogs.h"
#include "controls/event_guard.h"
#include "plan/plan_csv.h"
#include "plan/plan_report.h"
#include "plan/plan_strip_view.h"
#include "plan/plan_table_model.h"
#include "plan/plan_worker.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <numeric>

namespace dp {

namespace {

// Short converter for the std::string texts of the calculation helpers.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// How often the progress of a search is looked at.
constexpr int kProgressMs = 100;
// The least share of a search, in thousandths, shown on a bar that fills: below it the bar is busy.
constexpr int kFirstEstimatePermille = 10;

// The chokes the main window offers, in its order.
constexpr TChoke kChokes[] = {TChoke::R24, TChoke::R16};

// The view: Enter opens the chain of the current row, as a double click does.
class TPlanView final : public QTableView {
public:
    // Set by the window; while it is empty, Enter goes to the ordinary table handling.
    std::function<void()> Activated;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // Enter with a modifier or without a current row falls through to the table, so only a
        // plain Enter on a row opens a chain.
        if (enter && event->modifiers() == Qt::NoModifier && currentIndex().isValid() && Activated) {
            Activated();
            return;
        }
        QTableView::keyPressEvent(event);
    }
};

} // namespace

TPlanWindow::TPlanWindow(TPlanWindowLink link, QWidget* parent)
    : QWidget(parent, Qt::Window), link_(std::move(link)), line_(std::make_shared<const TLine>()) {
    setWindowTitle(QStringLiteral("План питания"));
    setAccessibleName(QStringLiteral("План питания"));
    worker_ = std::make_unique<TPlanWorker>(this, [this](const TPlanOutcome& o) { TakeOutcome(o); });
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(kProgressMs);
    connect(progressTimer_, &QTimer::timeout, this, [this] { ShowProgress(); });
    CreateParts();
    CreateActions();
    // Fills the fields from the default settings; with the line still empty, this starts no
    // search.
    SetSettings(settings_);
    ShowState();
    QSize size(1100, 760);
    // The window is kept within nine tenths of the screen: on an available 1280 by 720, 1100 by
    // 760 becomes 1100 by 648.
    if (const QScreen* s = screen()) size = size.boundedTo(s->availableGeometry().size() * 9 / 10);
    resize(size);
}

TPlanWindow::~TPlanWindow() = default;

void TPlanWindow::CreateParts() {
    auto* layout = new QVBoxLayout(this);

    lineLabel_ = new QLabel(this);
    lineLabel_->setObjectName(QStringLiteral("line"));
    lineLabel_->setTextFormat(Qt::PlainText);
    lineLabel_->setWordWrap(true);
    lineLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lineLabel_->setAccessibleName(QStringLiteral("Линия"));
    QFont bold = lineLabel_->font();
    bold.setBold(true);
    lineLabel_->setFont(bold);
    layout->addWidget(lineLabel_);

    // The settings, each with a letter of its own, in two rows so that the window fits a small screen.
    auto* settings = new QGridLayout();
    const auto labelled = [&](int row, int column, const QString& text, QWidget* field) {
        auto* label = new QLabel(text, this);
        // The buddy makes the label's underlined letter move the focus to its field.
        label->setBuddy(field);
        settings->addWidget(label, row, column);
        settings->addWidget(field, row, column + 1, Qt::AlignLeft);
    };
    rating_ = new QComboBox(this);
    rating_->addItem(QStringLiteral("75 Вт"));
    rating_->addItem(QStringLiteral("150 Вт"));
    rating_->setAccessibleName(QStringLiteral("Мощность источников"));
    labelled(0, 0, QStringLiteral("&Мощность источников:"), rating_);
    choke_ = new QComboBox(this);
    // The combo's items follow kChokes, so item i is kChokes[i] in both SetSettings and
    // SettingsEdited.
    for (const TChoke c : kChokes) choke_->addItem(Q(ChokeName(c)));
    choke_->setAccessibleName(QStringLiteral("Дроссель ДП"));
    labelled(0, 3, QStringLiteral("&Дроссель:"), choke_);
    voltage_ = new QSpinBox(this);
    voltage_->setRange(1, kMostPlanVoltage);
    voltage_->setSuffix(QStringLiteral(" В"));
    // Otherwise typing 48 would start a search for 4 before the 8 arrived.
    voltage_->setKeyboardTracking(false); // a number is taken when typed in full
    voltage_->setAccessibleName(QStringLiteral("Наибольшее напряжение источников"));
    labelled(1, 0, QStringLiteral("&Наибольшее напряжение:"), voltage_);
    bothWays_ = new QCheckBox(QStringLiteral("Пункт питает в &обе стороны"), this);
    bothWays_->setAccessibleDescription(
        QStringLiteral("Каждый пункт питания держит два источника: для цепочки "
                       "до него и для цепочки после него"));
    // The check box spans columns 3 and 4, column 2 is a 16-pixel gap, and column 5 takes the
    // spare width so that the fields stay on the left.
    settings->addWidget(bothWays_, 1, 3, 1, 2);
    settings->setColumnMinimumWidth(2, 16);
    settings->setColumnStretch(5, 1);
    layout->addLayout(settings);
    // Every field reports to SettingsEdited, which ignores the changes that SetSettings makes
    // itself.
    connect(rating_, &QComboBox::currentIndexChanged, this, [this] { SettingsEdited(); });
    connect(choke_, &QComboBox::currentIndexChanged, this, [this] { SettingsEdited(); });
    connect(voltage_, &QSpinBox::valueChanged, this, [this] { SettingsEdited(); });
    connect(bothWays_, &QCheckBox::toggled, this, [this] { SettingsEdited(); });

    // The search: what it is doing, its progress, and its cancel (or a new search).
    auto* search = new QHBoxLayout();
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("state"));
    state_->setTextFormat(Qt::PlainText);
    state_->setWordWrap(true);
    state_->setAccessibleName(QStringLiteral("Состояние расчёта плана"));
    progress_ = new QProgressBar(this);
    // Progress is shown in thousandths of the search; ShowProgress switches the range to 0..0 for
    // a busy bar.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setAccessibleName(QStringLiteral("Ход расчёта плана"));
    progress_->setMaximumWidth(240);
    run_ = new QPushButton(this);
    run_->setAutoDefault(false);
    connect(run_, &QPushButton::clicked, this, [this] {
        RunGuarded([this] {
            // One button serves both purposes: while a search runs it cancels it, otherwise it
            // starts a new one.
            if (Computing())
                CancelPlan();
            else
                Recompute();
        });
    });
    search->addWidget(state_, 1);
    search->addWidget(progress_);
    search->addWidget(run_);
    layout->addLayout(search);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    summary_->setAccessibleName(QStringLiteral("Итог плана"));
    layout->addWidget(summary_);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    strip_ = new TPlanStripView(splitter);
    model_ = new TPlanTableModel(this);
    // Created without a parent; adding it to the splitter reparents it.
    auto* view = new TPlanView();
    view_ = view;
    splitter->addWidget(view_);
    splitter->setStretchFactor(0, 2);
    // The strip is the splitter's first part and the table its second, sharing height 2 to 3.
    splitter->setStretchFactor(1, 3);
    splitter->setChildrenCollapsible(false);
    view->Activated = [this] { RunGuarded([this] { OpenSelectedChain(); }); };
    view_->setModel(model_);
    view_->setAccessibleName(QStringLiteral("Цепочки плана"));
    view_->setAccessibleDescription(QStringLiteral("Строка на цепочку. Enter или двойной щелчок — открыть "
                                                   "цепочку в главном окне"));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setAlternatingRowColors(true);
    view_->setTabKeyNavigation(false);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(QFontMetrics(view_->font()).height() + 8);
    view_->horizontalHeader()->setStretchLastSection(true);
    // Columns as wide as their headings and figures of the usual sizes.
    const QFontMetrics metrics(view_->font());
    // One sample of the widest usual text per column; each column gets the larger of its heading
    // plus 24 and its sample plus 16 pixels.
    const char* widest[kPlanColumnCount] = {
        "999",     "после R9999, 9999,9 км", "к началу линии", "R9999–R9999", "999", "999,9 км", "9999,9 Вт",
        "99999 В", "999,9 мА из 210",        "999 Вт из 150"};
    for (int c = 0; c < kPlanColumnCount; ++c) {
        const int heading = QFontMetrics(view_->horizontalHeader()->font())
                                .horizontalAdvance(PlanColumnHeading(static_cast<TPlanColumn>(c))) +
                            24;
        view_->setColumnWidth(
            c, std::max(heading, metrics.horizontalAdvance(QString::fromUtf8(widest[c])) + 16));
    }
    connect(view_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { RunGuarded([&] { OpenChain(index.row()); }); });
    // The table's current row drives the strip's highlight; a click on the strip comes back
    // through SelectChain, and since the strip's SetSelected emits nothing, the round trip ends
    // there.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex&) {
                strip_->SetSelected(now.isValid() ? now.row() : -1);
            });
    connect(strip_, &TPlanStripView::ChainClicked, this, [this](int chain) { SelectChain(chain); });
    connect(strip_, &TPlanStripView::ChainActivated, this,
            [this](int chain) { RunGuarded([&] { OpenChain(chain); }); });
    layout->addWidget(splitter, 1);

    // The window's own actions as buttons.
    auto* buttons = new QHBoxLayout();
    open_ = new QPushButton(QStringLiteral("Открыть &цепочку"), this);
    open_->setToolTip(QStringLiteral("Сделать выбранную цепочку рабочей в главном окне (Enter)"));
    auto* openLine = new QPushButton(QStringLiteral("Открыть &линию…"), this);
    openLine->setToolTip(QStringLiteral("Открыть файл съёмки линии (Ctrl+O)"));
    auto* pdf = new QPushButton(QStringLiteral("О&тчёт PDF…"), this);
    pdf->setToolTip(QStringLiteral("Сохранить отчёт о плане в PDF (Ctrl+R)"));
    auto* csv = new QPushButton(QStringLiteral("Таблица &CSV…"), this);
    csv->setToolTip(QStringLiteral("Сохранить таблицу плана в CSV (Ctrl+E)"));
    auto* close = new QPushButton(QStringLiteral("&Закрыть"), this);
    said_ = new QLabel(this);
    said_->setObjectName(QStringLiteral("said"));
    said_->setTextFormat(Qt::PlainText);
    said_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    said_->setAccessibleName(QStringLiteral("Итог сохранения"));
    // On a line of its own above the buttons, where a path has the window's width (beside them it had
    // a few letters at 200 %); a longer path does not widen the window. Shown once there is something
    // to say.
    said_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    said_->hide();
    layout->addWidget(said_);
    for (QPushButton* b : {open_, openLine, pdf, csv, close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
        // The stretch after the CSV button pushes Close to the right end.
        if (b == csv) buttons->addStretch(1);
    }
    connect(open_, &QPushButton::clicked, this, [this] { RunGuarded([this] { OpenSelectedChain(); }); });
    connect(openLine, &QPushButton::clicked, this, [this] {
        RunGuarded([this] {
            if (link_.OpenLine) link_.OpenLine();
        });
    });
    connect(pdf, &QPushButton::clicked, this, [this] { RunGuarded([this] { ExportPdf(); }); });
    connect(csv, &QPushButton::clicked, this, [this] { RunGuarded([this] { ExportCsv(); }); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    layout->addLayout(buttons);

    // The focus moves through the settings, the run button, the strip, the table and then the
    // buttons, top to bottom.
    setTabOrder(rating_, choke_);
    setTabOrder(choke_, voltage_);
    setTabOrder(voltage_, bothWays_);
    setTabOrder(bothWays_, run_);
    setTabOrder(run_, strip_);
    setTabOrder(strip_, view_);
    setTabOrder(view_, open_);
}

// Each action is added to the window for its shortcut, with the window as its context, and to the
// table and the strip so that both list it in their context menus. Escape cancels a search and
// does nothing when none runs.
void TPlanWindow::CreateActions() {
    struct TActionRow {
        const char* Text;
        QList<QKeySequence> Keys;
        std::function<void()> Run;
    };
    const TActionRow rows[] = {
        {"Открыть цепочку в главном окне", {}, [this] { OpenSelectedChain(); }},
        {"Открыть линию…",
         {QKeySequence(Qt::CTRL | Qt::Key_O)},
         [this] {
             if (link_.OpenLine) link_.OpenLine();
         }},
        {"Отчёт о плане в PDF…", {QKeySequence(Qt::CTRL | Qt::Key_R)}, [this] { ExportPdf(); }},
        {"Таблица плана в CSV…", {QKeySequence(Qt::CTRL | Qt::Key_E)}, [this] { ExportCsv(); }},
        {"Прервать расчёт плана", {QKeySequence(Qt::Key_Escape)}, [this] { CancelPlan(); }},
        {"Закрыть", {QKeySequence(Qt::CTRL | Qt::Key_W)}, [this] { close(); }},
    };
    view_->setContextMenuPolicy(Qt::ActionsContextMenu);
    strip_->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const TActionRow& row : rows) {
        auto* action = new QAction(QString::fromUtf8(row.Text), this);
        action->setShortcuts(row.Keys);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setShortcutVisibleInContextMenu(true);
        // The row array is local, so each connection keeps its own copy of the callable.
        const std::function<void()> run = row.Run;
        connect(action, &QAction::triggered, this, [run] { RunGuarded(run); });
        addAction(action);
        view_->addAction(action);
        strip_->addAction(action);
    }
}

// ---- The line and the settings ----

void TPlanWindow::SetLine(TLine line, const QString& name, const QString& file) {
    // A new line drops the plan, its line and its strip places and empties the table and strip
    // before a search starts for the new line.
    line_ = std::make_shared<const TLine>(std::move(line));
    name_ = name;
    file_ = file;
    setWindowTitle(QStringLiteral("План питания — ") + name_);
    // The plan of another line says nothing of this one.
    plan_.reset();
    planLine_.reset();
    stripLine_.reset();
    lastEnd_ = TLastEnd::None;
    model_->SetPlan(nullptr, 0);
    strip_->SetPlan(nullptr, nullptr);
    lineLabel_->setText(LineText());
    Recompute();
}

// Gives the line's name, its regenerator count, its length and the sum of the regenerators' power.
// The length is given only when every section's length is known: sections of 12.5, 10 and 8.3 km
// give "30,8 км", while one unknown length gives "длина неизвестна". No sections give neither, and
// the power sum is 0.
QString TPlanWindow::LineText() const {
    const TLine& line = *line_;
    const int count = static_cast<int>(line.Sections.size());
    QString text = QStringLiteral("Линия «") + name_ + QStringLiteral("»: ") + QString::number(count) + u' ' +
                   Q(RegeneratorsWord(count));
    const bool lengths = count > 0 && std::all_of(line.Sections.begin(), line.Sections.end(),
                                                  [](const TLineSection& s) { return s.LengthKnown; });
    if (lengths) {
        const double km =
            std::accumulate(line.Sections.begin(), line.Sections.end(), 0.0,
                            [](double sum, const TLineSection& s) { return sum + s.Reg.RR_LEN; });
        text += QStringLiteral(", ") + Q(RoundedNumber(km, 1)) + QStringLiteral(" км");
    } else if (count > 0) {
        text += QStringLiteral(", длина неизвестна");
    }
    const double watts = std::accumulate(line.Sections.begin(), line.Sections.end(), 0.0,
                                         [](double sum, const TLineSection& s) { return sum + s.Reg.RL_P; });
    text += QStringLiteral(", мощность регенераторов ") + Q(RoundedNumber(watts, 1)) + QStringLiteral(" Вт");
    return text;
}

void TPlanWindow::SetSettings(const TPlanSettings& settings) {
    // While this flag is set, SettingsEdited ignores the fields' change signals, so setting the
    // fields one by one neither starts searches nor reports each step.
    applyingSettings_ = true;
    rating_->setCurrentIndex(settings.Is75W ? 0 : 1);
    // A choke not in kChokes falls back to the second item.
    int choke = 1;
    for (int i = 0; i < static_cast<int>(std::size(kChokes)); ++i)
        if (kChokes[i] == settings.Choke) choke = i;
    choke_->setCurrentIndex(choke);
    voltage_->setValue(std::clamp<int32_t>(settings.HighestVoltage, 1, kMostPlanVoltage));
    bothWays_->setChecked(settings.BothWays);
    applyingSettings_ = false;
    const TPlanSettings before = settings_;
    // settings_ is read back from the fields, so it holds what they show, such as a voltage
    // clamped into 1..kMostPlanVoltage; settings with no field are taken as given.
    settings_ = {.Is75W = rating_->currentIndex() == 0,
                 .Choke = kChokes[choke_->currentIndex()],
                 .HighestVoltage = voltage_->value(),
                 .BothWays = bothWays_->isChecked(),
                 .AtStations = settings.AtStations,
                 .PowerMargin = settings.PowerMargin,
                 .CurrentMargin = settings.CurrentMargin};
    // Unlike an edit by hand, this does not report through link_.SettingsChanged, and it starts a
    // search only when the settings differ and a line is open.
    if (settings_ != before && !line_->Sections.empty()) Recompute();
}

void TPlanWindow::SettingsEdited() {
    if (applyingSettings_) return;
    const TPlanSettings now{.Is75W = rating_->currentIndex() == 0,
                            .Choke = kChokes[std::max(0, choke_->currentIndex())],
                            .HighestVoltage = voltage_->value(),
                            .BothWays = bothWays_->isChecked(),
                            .AtStations = settings_.AtStations,
                            .PowerMargin = settings_.PowerMargin,
                            .CurrentMargin = settings_.CurrentMargin};
    // An edit that leaves every value the same starts no search.
    if (now == settings_) return;
    settings_ = now;
    if (link_.SettingsChanged) link_.SettingsChanged(settings_);
    Recompute();
}

// ---- The search ----

bool TPlanWindow::PlanCurrent() const {
    // The line is compared by object, not by content, so after SetLine even an equal line makes
    // the plan out of date.
    return plan_ && planLine_ == line_ && plan_->Settings == settings_;
}

void TPlanWindow::Recompute() {
    // The worker's request id marks the search whose outcome is awaited; TakeOutcome ignores every
    // other id, and 0 means none is awaited.
    computing_ = worker_->Request(line_, settings_);
    // Restarting from 0 shows a busy bar until the new search has an estimate.
    shownPermille_ = 0;
    progressTimer_->start();
    ShowState();
}

void TPlanWindow::CancelPlan() {
    if (!Computing()) return;
    worker_->Cancel();
}

void TPlanWindow::TakeOutcome(const TPlanOutcome& outcome) {
    if (outcome.Request != computing_) return; // a search asked for since has replaced it
    computing_ = 0;
    progressTimer_->stop();
    if (outcome.Plan) {
        const int selected = SelectedChain();
        // The plan is copied into a new shared object owned by the window, which the model and the
        // strip then share.
        plan_ = std::make_shared<const TFeedingPlan>(*outcome.Plan);
        planLine_ = line_;
        stripLine_ = std::make_shared<const TStripLine>(StripLineOf(*line_));
        lastEnd_ = TLastEnd::Found;
        ShowPlan();
        // The selection is kept by row number when the new plan still has that row.
        if (selected >= 0 && selected < model_->rowCount()) SelectChain(selected);
    } else {
        // A failed search with an empty error counts as cancelled; either way plan_ keeps the
        // previous plan, if any.
        lastEnd_ = outcome.Error.empty() ? TLastEnd::Cancelled : TLastEnd::Failed;
        failure_ = Q(outcome.Error);
    }
    ShowState();
    emit SearchEnded();
}

void TPlanWindow::ShowPlan() {
    const int regenerators = static_cast<int>(planLine_->Sections.size());
    model_->SetPlan(plan_, regenerators);
    // Columns that PlanColumnShown rules out for this plan are hidden rather than removed, so
    // column indices stay those of TPlanColumn.
    for (int c = 0; c < kPlanColumnCount; ++c)
        view_->setColumnHidden(c, !PlanColumnShown(*plan_, static_cast<TPlanColumn>(c)));
    strip_->SetPlan(plan_, stripLine_);
    QStringList lines;
    for (const std::string& l : PlanSummaryLines(*plan_)) lines << Q(l);
    summary_->setText(lines.join(u' '));
    ApplyColors();
}

void TPlanWindow::ShowState() {
    QString text;
    QString placeholder;
    // Stale means a plan is shown but it was found for another line or other settings.
    const bool stale = plan_ && !PlanCurrent();
    // The cases are checked in order of priority: a running search, then no line, then a cancelled
    // or failed last search, then no plan, then the found plan's outcome. An empty placeholder
    // leaves the strip without text.
    if (Computing()) {
        text = plan_ ? QStringLiteral("Идёт расчёт плана для новых настроек; показан прежний план.")
                     : QStringLiteral("Идёт расчёт плана…");
        placeholder = plan_ ? QString() : QStringLiteral("Идёт расчёт плана…");
        if (stale) placeholder = QStringLiteral("Идёт расчёт плана для новых настроек…");
    } else if (line_->Sections.empty()) {
        text = QStringLiteral("Линия не открыта: откройте файл съёмки линии (Ctrl+O).");
        placeholder = QStringLiteral("Линия не открыта");
    } else if (lastEnd_ == TLastEnd::Cancelled) {
        text = plan_ ? QStringLiteral("Расчёт плана прерван: показан план для прежних настроек.")
                     : QStringLiteral("Расчёт плана прерван: план не рассчитан.");
        placeholder = plan_ ? QString() : QStringLiteral("План не рассчитан");
    } else if (lastEnd_ == TLastEnd::Failed) {
        text = QStringLiteral("План не рассчитан: ошибка «") + failure_ + QStringLiteral("».");
        placeholder = plan_ ? QString() : QStringLiteral("План не рассчитан");
    } else if (!plan_) {
        text = QStringLiteral("План ещё не рассчитан.");
        placeholder = text;
    } else if (plan_->Outcome == TFeedingPlan::TOutcome::Planned) {
        text = QStringLiteral("План рассчитан.");
    } else {
        text = QStringLiteral("Плана нет.");
        placeholder = QString();
    }
    state_->setText(text);
    strip_->SetPlaceholder(placeholder);
    if (!plan_ && !Computing()) summary_->setText(QString());
    progress_->setVisible(Computing());
    run_->setText(Computing() ? QStringLiteral("&Прервать расчёт") : QStringLiteral("&Рассчитать заново"));
    // The run button can always cancel a running search; otherwise it is enabled only when a line
    // is open and the shown plan does not match it and the settings.
    run_->setEnabled(Computing() || (!line_->Sections.empty() && !PlanCurrent()));
    run_->setAccessibleDescription(Computing()
                                       ? QStringLiteral("Прервать расчёт плана (Esc)")
                                       : QStringLiteral("Рассчитать план для настроек, как они сейчас"));
    open_->setEnabled(plan_ && !plan_->Chains.empty());
    ShowProgress();
}

void TPlanWindow::ShowProgress() {
    if (!Computing()) return;
    const auto [done, total] = worker_->Progress();
    // ShownPermille is given the value shown last along with the worker's counts; below 10
    // thousandths the bar stays busy.
    shownPermille_ = ShownPermille(done, total, shownPermille_);
    if (shownPermille_ < kFirstEstimatePermille) {
        progress_->setRange(0, 0); // busy: how much is left cannot be told yet
        return;
    }
    progress_->setRange(0, 1000);
    progress_->setValue(shownPermille_);
}

void TPlanWindow::ApplyColors() {
    QPalette p = palette();
    // When the plan has another outcome than Planned, the summary turns red, adjusted to a
    // contrast of 4.7 with the window colour; otherwise it takes the window's own palette again.
    if (plan_ && plan_->Outcome != TFeedingPlan::TOutcome::Planned)
        p.setColor(QPalette::WindowText,
                   ReadableOn(QColor::fromRgb(kColorRed), palette().color(QPalette::Window), 4.7));
    summary_->setPalette(p);
}

void TPlanWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // summary_ is null until CreateParts has run, so a palette change before that is ignored.
    if (event->type() == QEvent::PaletteChange && summary_ != nullptr) ApplyColors();
}

void TPlanWindow::closeEvent(QCloseEvent* event) {
    // A search nobody waits for any more stops; the next showing searches again.
    CancelPlan();
    QWidget::closeEvent(event);
}

QString TPlanWindow::SaidText() const {
    return said_->text();
}

QString TPlanWindow::StateText() const {
    return state_->text();
}

QString TPlanWindow::SummaryText() const {
    return summary_->text();
}

// ---- Chains ----

int TPlanWindow::SelectedChain() const {
    const QModelIndex current = view_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TPlanWindow::SelectChain(int index) {
    // Rows outside the table are ignored; setting the current row also reaches the strip through
    // currentRowChanged.
    if (index < 0 || index >= model_->rowCount()) return;
    const QModelIndex target = model_->index(index, 0);
    view_->selectionModel()->setCurrentIndex(target,
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(target);
    strip_->SetSelected(index);
}

void TPlanWindow::OpenSelectedChain() {
    const int chain = SelectedChain();
    if (chain < 0) {
        // With an empty table there is nothing to choose, so no message is shown.
        if (model_->rowCount() > 0)
            ShowMessage(QStringLiteral("Выберите цепочку в таблице или на линии."), TMsgIcon::Information);
        return;
    }
    OpenChain(chain);
}

void TPlanWindow::OpenChain(int index) {
    // Does nothing without a plan, for a chain outside it, or when the window has nothing to open
    // chains with.
    if (!plan_ || index < 0 || index >= static_cast<int>(plan_->Chains.size()) || !link_.OpenChain) return;
    // The chain's inputs come from planLine_, the line the plan was found for, rather than the
    // line now open.
    const TChainInputs inputs = ChainInputsOf(*planLine_, *plan_, index);
    const QString origin = name_ + QStringLiteral(": цепочка ") + QString::number(index + 1) +
                           QStringLiteral(" (") + QString::fromStdString(ChainCaption(*plan_, index)) + u')';
    link_.OpenChain(inputs, OpenChainStepText(*plan_, index + 1), origin,
                    LineBaseName() + QStringLiteral("_цепочка") + QString::number(index + 1));
}

// ---- Out ----

QString TPlanWindow::LineBaseName() const {
    // completeBaseName drops only the last suffix, so a file a.b.lin gives "a.b"; a line without a
    // file uses its name.
    return file_.isEmpty() ? name_ : QFileInfo(file_).completeBaseName();
}

const TFeedingPlan* TPlanWindow::PlanToExport() {
    QString why;
    // The first reason found is the one shown: a running search, a plan that is missing or out of
    // date, or a plan with another outcome than Planned.
    if (Computing())
        why = QStringLiteral("План ещё рассчитывается: дождитесь конца расчёта.");
    else if (!plan_ || !PlanCurrent())
        why = QStringLiteral("План для этих настроек не рассчитан.");
    else if (plan_->Outcome != TFeedingPlan::TOutcome::Planned)
        why = Q(NoPlanText(*plan_));
    if (why.isEmpty()) return plan_.get();
    ShowMessage(QStringLiteral("План не выведен.\r") + why, TMsgIcon::Warning);
    return nullptr;
}

void TPlanWindow::Export(const QString& caption, const QString& filter, const QString& suffix,
                         const TExportWriter& write) {
    if (!link_.Exports) return;
    // The saved-file line is hidden at each export and shown again only when the export reports a
    // text through Say.
    said_->setVisible(false);
    const bool saved =
        link_.Exports().Ask({.Window = this,
                             .Caption = caption,
                             .Filter = filter,
                             .Suffix = suffix,
                             .Output = TOutputKind::Plan,
                             .BaseName = LineBaseName() + QStringLiteral("_план"),
                             .Own = link_.OwnFiles ? link_.OwnFiles() : std::vector<TOwnFile>(),
                             .Say =
                                 [this](const QString& text) {
                                     said_->setText(text);
                                     said_->setToolTip(text);
                                     said_->setVisible(true);
                                 }},
                            write);
    if (!saved) said_->clear();
}

void TPlanWindow::ExportPdf() {
    if (PlanToExport() == nullptr) return;
    Export(QStringLiteral("Сохранить отчёт о плане"), QStringLiteral("Отчет PDF (*.pdf)"),
           QStringLiteral("pdf"), [this](const std::string& path, int* error) {
               // The report is built from planLine_ and the plan, so the drawing matches the plan
               // even if another line is open; Made is the moment of writing.
               const TPlanReport report{.Line = *planLine_,
                                        .Plan = *plan_,
                                        .LineName = name_,
                                        .Made = QDateTime::currentDateTime()};
               return SavePlanReportPdf(path, report, error);
           });
}

void TPlanWindow::ExportCsv() {
    if (PlanToExport() == nullptr) return;
    Export(QStringLiteral("Сохранить таблицу плана"), QStringLiteral("Таблица CSV (*.csv)"),
           QStringLiteral("csv"),
           [this](const std::string& path, int* error) { return SavePlanCsv(path, *plan_, error); });
}

} // namespace dp
