// The window for the keyboard and for screen readers: the table of every action (its place in the menu,
// its keys, its handler), the menu opened by the mouse, the keys or the menu button, the list of keys,
// the place of each regenerator's values in the tab order, and the names and descriptions the
// controls announce.
#include "app/Main.h"

#include "controls/controls.h"
#include "controls/dialogs.h"
#include "table/chain_table_window.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>

#include <initializer_list>
#include <utility>

namespace {

using THandler = void (TForm1::*)(QObject*);
using TGetter = QWidget* (*)(const TForm1&);

template <auto Member> QWidget* Get(const TForm1& form) {
    return form.*Member;
}

QWidget* Self(const TForm1& form) {
    return const_cast<TForm1*>(&form);
}

// The groups of the menu, in its order; None: keys that have no entry of their own.
enum class TActionGroup { None, File, Edit, Chain, Output, Help };

struct TActionGroupName {
    TActionGroup Group;
    const char* Name;
};
const TActionGroupName kGroupNames[] = {{TActionGroup::File, "Файл"},
                                        {TActionGroup::Edit, "Правка"},
                                        {TActionGroup::Chain, "Цепочка"},
                                        {TActionGroup::Output, "Вывод"},
                                        {TActionGroup::Help, "Справка"}};

// Every action of the window, once: its group in the menu, its text there ("&" before the letter that
// picks it in the open menu), its keys (the first is shown in the menu), its handler and the control
// whose action it is (the handler's sender). The keys work in the whole window, except where the
// focused control takes the key as text (the log takes "+" and "-" as typed characters). A new
// action is a new row: the menu, the keys and the list of keys take it from here.
struct TActionRow {
    TActionGroup Group;
    const char* Text;
    std::initializer_list<QKeyCombination> Keys;
    THandler Handler;
    TGetter Sender;
    // The text shown now, when it follows the state (the step that undo takes back); none: Text.
    QString (*ShownText)(const TForm1&) = nullptr;
    // Whether the action can be taken now; none: always.
    bool (*Enabled)(const TForm1&) = nullptr;
    // A submenu built each time it opens, instead of a handler.
    void (TForm1::*Fill)(QMenu&) = nullptr;
};

QString UndoText(const TForm1& form) {
    const QString step = form.UndoStack()->undoText();
    return step.isEmpty() ? QStringLiteral("О&тменить") : QStringLiteral("О&тменить: ") + step;
}
QString RedoText(const TForm1& form) {
    const QString step = form.UndoStack()->redoText();
    return step.isEmpty() ? QStringLiteral("&Повторить") : QStringLiteral("&Повторить: ") + step;
}
bool CanUndo(const TForm1& form) {
    return form.UndoStack()->canUndo();
}
bool CanRedo(const TForm1& form) {
    return form.UndoStack()->canRedo();
}

using enum TActionGroup;

const TActionRow kActions[] = {
    {File, "Новая &цепочка", {Qt::ControlModifier | Qt::Key_N}, &TForm1::NewChainClick, &Self},
    {File, "&Открыть цепочку…", {Qt::ControlModifier | Qt::Key_O}, &TForm1::OpenChainClick, &Self},
    {File,
     "Со&хранить цепочку как…",
     {Qt::ControlModifier | Qt::AltModifier | Qt::Key_S},
     &TForm1::SaveChainAsClick,
     &Self},
    {.Group = File,
     .Text = "&Недавние цепочки",
     .Keys = {},
     .Handler = nullptr,
     .Sender = &Self,
     .Fill = &TForm1::FillRecentMenu},
    {Edit, "О&тменить", {Qt::ControlModifier | Qt::Key_Z}, &TForm1::EditUndo, &Self, &UndoText, &CanUndo},
    {Edit,
     "&Повторить",
     {Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z, Qt::ControlModifier | Qt::Key_Y},
     &TForm1::EditRedo,
     &Self,
     &RedoText,
     &CanRedo},
    {Chain,
     "&Добавить регенератор",
     {Qt::Key_Plus, Qt::KeypadModifier | Qt::Key_Plus, Qt::ControlModifier | Qt::Key_Plus,
      Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus, Qt::ControlModifier | Qt::Key_Equal},
     &TForm1::ButADDClick,
     &Get<&TForm1::ButADD>},
    {Chain,
     "&Удалить последний регенератор",
     {Qt::Key_Minus, Qt::KeypadModifier | Qt::Key_Minus, Qt::ControlModifier | Qt::Key_Minus,
      Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus},
     &TForm1::ButDelClick,
     &Get<&TForm1::ButDel>},
    {Chain, "Т&аблица цепочки", {Qt::ControlModifier | Qt::Key_T}, &TForm1::ChainTableKey, &Self},
    {Chain, "П&лан питания…", {Qt::ControlModifier | Qt::Key_L}, &TForm1::PlanKey, &Self},
    {Chain,
     "Перейти к ре&генератору…",
     {Qt::ControlModifier | Qt::Key_G},
     &TForm1::GoToRegeneratorKey,
     &Self},
    {Chain,
     "На&именьшее напряжение ДП",
     {Qt::ControlModifier | Qt::Key_M},
     &TForm1::LowestSupplyClick,
     &Self},
    {Output, "&Скриншот", {Qt::ControlModifier | Qt::Key_S}, &TForm1::ScreenshotKey, &Get<&TForm1::ButScr>},
    {Output,
     "Скриншот с &выбором имени…",
     {Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_S},
     &TForm1::ScreenshotAskKey,
     &Get<&TForm1::ButScr>},
    {Output, "&Экспорт таблицы в CSV…", {Qt::ControlModifier | Qt::Key_E}, &TForm1::ExportCsvClick, &Self},
    {Output, "От&чет в PDF…", {Qt::ControlModifier | Qt::Key_R}, &TForm1::ReportPdfClick, &Self},
    {Output,
     "Прос&мотр отчета…",
     {Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_P},
     &TForm1::ReportPreviewClick,
     &Self},
    {Output, "П&ечать…", {Qt::ControlModifier | Qt::Key_P}, &TForm1::Button1Click, &Get<&TForm1::Button1>},
    {Help, "&Клавиши", {Qt::ControlModifier | Qt::Key_F1}, &TForm1::KeysClick, &Self},
    {Help, "О п&рограмме", {Qt::Key_F1}, &TForm1::ButHelpClick, &Get<&TForm1::ButHelp>},
    {None,
     "Открыть меню всех действий",
     {Qt::Key_Menu, Qt::ShiftModifier | Qt::Key_F10, Qt::Key_F10},
     &TForm1::MenuKey,
     &Self},
};

// The keys of the schematic and the options, which no action of the table has: shown in the list of
// keys after the actions, with the keys of the table that have no entry in the menu.
struct TPlainKey {
    const char* Keys;
    const char* What;
};
const TPlainKey kPlainKeys[] = {
    {"Tab, Shift+Tab", "Следующее или предыдущее значение и поле окна"},
    {"Enter, Пробел, F2", "Изменить значение схемы, на котором стоит фокус"},
    {"Стрелки", "Выбрать мощность источника или дроссель в группе"},
    {"Home, End", "Первое или последнее значение схемы"},
    {"Alt+F4", "Закрыть окно (цепочка сохраняется в настройках)"},
};

// The text of a row without the "&" of its letter.
QString PlainText(const char* text) {
    QString t = QString::fromUtf8(text);
    t.remove(u'&');
    return t;
}

// The keys of a row as the desktop writes them; the same keys on the keypad are not repeated.
QString KeysText(const TActionRow& row) {
    QStringList keys;
    for (QKeyCombination k : row.Keys) {
        if (k.keyboardModifiers() & Qt::KeypadModifier) continue;
        keys.append(QKeySequence(k).toString(QKeySequence::NativeText));
    }
    return keys.join(QStringLiteral(", "));
}

// A key that types a character where text is typed (a cell of the table takes "+" and "-" as text).
bool TypesText(QKeyCombination key) {
    const Qt::KeyboardModifiers m = key.keyboardModifiers() & ~Qt::KeypadModifier;
    if (m & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    return key.key() >= Qt::Key_Space && key.key() <= Qt::Key_AsciiTilde;
}

// How long a line SayDone puts on the status line stays there.
constexpr int kDoneShownMs = 15000;

// What a screen reader announces for a control besides its caption.
struct TAccessibleText {
    TGetter Control;
    const char* Name; // nullptr: the caption is the name
    const char* Description;
};

} // namespace

void TForm1::CreateKeys() {
    for (const TActionRow& row : kActions) {
        auto* action = new QAction(QString::fromUtf8(row.Text), this);
        actions_.push_back(action);
        if (row.Fill != nullptr) {
            auto* submenu = new QMenu(this);
            action->setMenu(submenu);
            const auto fill = row.Fill;
            connect(submenu, &QMenu::aboutToShow, this, [this, fill, submenu] { (this->*fill)(*submenu); });
            if (fill == &TForm1::FillRecentMenu) recentMenu_ = submenu;
            continue;
        }
        QList<QKeySequence> keys;
        for (QKeyCombination k : row.Keys) keys.append(QKeySequence(k));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // The same key may be pressed again while the last one's work is still on screen.
        action->setAutoRepeat(true);
        // Shown in the menu beside the text; the keys of the log's own edit menu show theirs alike.
        action->setShortcutVisibleInContextMenu(true);
        addAction(action);
        const THandler handler = row.Handler;
        QWidget* sender = row.Sender(*this);
        connect(action, &QAction::triggered, this,
                [this, handler, sender] { dp::RunGuarded([&] { (this->*handler)(sender); }); });
    }
    // The undo stack changes the texts and states of undo and redo.
    connect(undoStack_, &QUndoStack::indexChanged, this, [this] { RefreshActions(); });
    connect(undoStack_, &QUndoStack::cleanChanged, this, [this] { RefreshActions(); });
    RefreshActions();
    // The log is a memo of the latest calculation: Tab moves on instead of typing into it.
    MemoLog->setTabChangesFocus(true);
}

void TForm1::ShareActionsWithTable() {
    // The rows whose keys the table has actions of its own for (undo, redo, going to a regenerator)
    // stay the table's; the keys that type text in a cell are the cell's; the menu key opens the
    // table's own menu.
    const QList<QKeySequence> own = chainTable_->OwnKeys();
    std::vector<dp::TSharedActions> groups;
    for (const TActionGroupName& group : kGroupNames) {
        dp::TSharedActions shared{QString::fromUtf8(group.Name), {}};
        for (size_t i = 0; i < actions_.size(); ++i) {
            const TActionRow& row = kActions[i];
            if (row.Group != group.Group) continue;
            if (row.Fill != nullptr) {
                shared.Actions.append(actions_[i]); // a submenu: its entries act as they do here
                continue;
            }
            QList<QKeySequence> keys;
            bool ownRow = row.Keys.size() > 0;
            for (QKeyCombination k : row.Keys) {
                const QKeySequence key(k);
                if (!own.contains(key)) ownRow = false;
                if (!TypesText(k) && !own.contains(key)) keys.append(key);
            }
            if (ownRow) continue;
            QAction* main = actions_[i];
            auto* proxy = new QAction(main->text(), chainTable_);
            proxy->setShortcuts(keys);
            proxy->setShortcutContext(Qt::WindowShortcut);
            proxy->setAutoRepeat(true);
            proxy->setShortcutVisibleInContextMenu(true);
            proxy->setEnabled(main->isEnabled());
            connect(main, &QAction::changed, proxy, [main, proxy] {
                proxy->setText(main->text());
                proxy->setEnabled(main->isEnabled());
            });
            const THandler handler = row.Handler;
            QWidget* sender = row.Sender(*this);
            connect(proxy, &QAction::triggered, this,
                    [this, handler, sender] { RunFromTable(handler, sender); });
            shared.Actions.append(proxy);
        }
        if (!shared.Actions.isEmpty()) groups.push_back(std::move(shared));
    }
    chainTable_->ShareActions(groups);
}

void TForm1::RunFromTable(void (TForm1::*handler)(QObject*), QObject* sender) {
    QWidget* const before = std::exchange(askedFrom_, chainTable_);
    dp::RunGuarded([&] { (this->*handler)(sender); });
    askedFrom_ = before;
}

QWidget* TForm1::ActionWindow() {
    return askedFrom_ != nullptr ? askedFrom_ : this;
}

void TForm1::SayDone(const QString& text) {
    if (askedFrom_ != nullptr && askedFrom_ == chainTable_) {
        chainTable_->Say(text);
        return;
    }
    if (doneShown_.isEmpty()) statusNote_ = StatBar->currentMessage();
    doneShown_ = text;
    StatBar->showMessage(text, kDoneShownMs);
}

void TForm1::RefreshActions() {
    for (size_t i = 0; i < actions_.size(); ++i) {
        const TActionRow& row = kActions[i];
        if (row.ShownText != nullptr) actions_[i]->setText(row.ShownText(*this));
        if (row.Enabled != nullptr) actions_[i]->setEnabled(row.Enabled(*this));
    }
}

QAction* TForm1::ActionNamed(const QString& text) const {
    for (size_t i = 0; i < actions_.size(); ++i)
        if (PlainText(kActions[i].Text) == text) return actions_[i];
    return nullptr;
}

void TForm1::AddActionSections(QMenu& menu) const {
    // One section per group, in the order of the groups; the entries in the order of the rows.
    for (const TActionGroupName& group : kGroupNames) {
        menu.addSection(QString::fromUtf8(group.Name));
        for (size_t i = 0; i < actions_.size(); ++i)
            if (kActions[i].Group == group.Group) menu.addAction(actions_[i]);
    }
}

void TForm1::CreateMenu() {
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("ActionMenu"));
    menu_->setAccessibleName(QStringLiteral("Меню"));
    menu_->setToolTipsVisible(true);
    AddActionSections(*menu_);
    connect(menu_, &QMenu::aboutToShow, this, [this] { RefreshActions(); });
    // A line SayDone showed gives the status line back to what it showed before, once its time is up;
    // a line put there meanwhile is what it shows then.
    connect(StatBar, &QStatusBar::messageChanged, this, [this](const QString& message) {
        if (doneShown_.isEmpty() || message == doneShown_) return;
        doneShown_.clear();
        if (message.isEmpty() && !statusNote_.isEmpty()) StatBar->showMessage(statusNote_);
    });

    // The one visible place that opens it: a small button at the right end of the status bar, whose
    // two panels are designed empty; nothing of the designed window moves for it.
    MenuButton = new QToolButton(StatBar);
    MenuButton->setObjectName(QStringLiteral("MenuButton"));
    MenuButton->setText(QStringLiteral("Меню"));
    MenuButton->setAutoRaise(true);
    MenuButton->setFocusPolicy(Qt::NoFocus); // the keys open the menu: the focus stays where it is
    MenuButton->setToolTip(QStringLiteral("Все действия и их клавиши (Shift+F10)"));
    MenuButton->setAccessibleName(QStringLiteral("Меню"));
    MenuButton->setAccessibleDescription(QStringLiteral("Все действия и их клавиши"));
    MenuButton->setFixedHeight(StatBar->height() - 3); // within the status bar's band
    StatBar->addPermanentWidget(MenuButton);
    connect(MenuButton, &QToolButton::clicked, this, [this] {
        // Above the button: the status bar lies at the bottom of the window.
        const QPoint corner = MenuButton->mapToGlobal(QPoint(MenuButton->width(), 0));
        const QSize size = menu_->sizeHint();
        ShowMenu(corner - QPoint(size.width(), size.height()));
    });

    // The log keeps its own edit menu; the actions follow below it.
    MemoLog->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(MemoLog, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = MemoLog->createStandardContextMenu(pos);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (!menu->actions().isEmpty())
            menu->insertSection(menu->actions().first(), QStringLiteral("Журнал"));
        RefreshActions();
        AddActionSections(*menu);
        menu->popup(MemoLog->viewport()->mapToGlobal(pos));
    });
    // Dropped text goes into the log as designed; a dropped file opens as a chain (Main_chains.cpp).
    MemoLog->viewport()->installEventFilter(this);
    setAcceptDrops(true);
}

void TForm1::ShowMenu(QPoint globalPos) {
    RefreshActions();
    menu_->popup(globalPos);
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
    ShowMenu(event->globalPos());
    event->accept();
}

void TForm1::MenuKey(QObject*) {
    // As the desktop's Menu key does: a menu for the control with the focus, at that control (the
    // log's at its text cursor); the window's own where no control has the focus.
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || focus->window() != this) focus = this;
    QPoint pos = focus->rect().center();
    if (focus == MemoLog || focus == MemoLog->viewport()) {
        focus = MemoLog->viewport();
        pos = MemoLog->cursorRect().bottomLeft();
    } else if (focus != this) {
        pos = QPoint(0, focus->height());
        // Within the part of the window that shows it (a value scrolled away shows at the corner).
        if (!rect().contains(focus->mapTo(this, pos))) {
            focus = this;
            pos = rect().center();
        }
    }
    QContextMenuEvent event(QContextMenuEvent::Keyboard, pos, focus->mapToGlobal(pos));
    QCoreApplication::sendEvent(focus, &event);
}

void TForm1::KeysClick(QObject*) {
    QDialog window(ActionWindow());
    window.setWindowTitle(QStringLiteral("Клавиши"));
    auto* layout = new QVBoxLayout(&window);
    auto* list = new QTreeWidget(&window);
    list->setObjectName(QStringLiteral("KeyList"));
    list->setAccessibleName(QStringLiteral("Клавиши"));
    list->setColumnCount(2);
    list->setHeaderLabels({QStringLiteral("Действие"), QStringLiteral("Клавиши")});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const TActionGroupName& group : kGroupNames) {
        auto* header = new QTreeWidgetItem(list, {QString::fromUtf8(group.Name)});
        header->setFirstColumnSpanned(true);
        QFont bold = header->font(0);
        bold.setBold(true);
        header->setFont(0, bold);
        for (const TActionRow& row : kActions) {
            if (row.Group != group.Group || row.Keys.size() == 0) continue;
            new QTreeWidgetItem(header, {PlainText(row.Text), KeysText(row)});
        }
    }
    auto* other = new QTreeWidgetItem(list, {QStringLiteral("Окно и схема")});
    other->setFirstColumnSpanned(true);
    QFont bold = other->font(0);
    bold.setBold(true);
    other->setFont(0, bold);
    for (const TActionRow& row : kActions)
        if (row.Group == None) new QTreeWidgetItem(other, {PlainText(row.Text), KeysText(row)});
    for (const TPlainKey& key : kPlainKeys)
        new QTreeWidgetItem(other, {QString::fromUtf8(key.What), QString::fromUtf8(key.Keys)});
    // The table's own keys; the keys above work in the table too, except those that type text in a cell.
    auto* table = new QTreeWidgetItem(list, {QStringLiteral("Таблица цепочки")});
    table->setFirstColumnSpanned(true);
    table->setFont(0, bold);
    for (const dp::TChainTableWindow::TKeyEntry& key : dp::TChainTableWindow::KeyList())
        new QTreeWidgetItem(table, {key.What, key.Keys});
    list->expandAll();
    list->setItemsExpandable(false);
    list->resizeColumnToContents(0);
    list->resizeColumnToContents(1);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &window);
    buttons->button(QDialogButtonBox::Close)->setText(QString::fromUtf8(dp::kCloseWord));
    connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    // Wide and tall enough to show every row without scrolling (a scroll bar's room kept all the same).
    const int frame = 2 * list->frameWidth();
    const int bar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    int rows = 0;
    for (QTreeWidgetItemIterator it(list); *it != nullptr; ++it) ++rows;
    list->setMinimumSize(list->columnWidth(0) + list->columnWidth(1) + frame + bar + 8,
                         list->header()->sizeHint().height() + (rows + 1) * list->sizeHintForRow(0) + frame);
    list->setCurrentItem(list->topLevelItem(0));
    list->setFocus();
    dp::Dialogs().ShowModal(window);
}

void TForm1::ScreenshotKey(QObject* Sender) {
    AskFileName = false;
    ButScrClick(Sender);
}

void TForm1::ScreenshotAskKey(QObject* Sender) {
    AskFileName = true;
    ButScrClick(Sender);
}

void TForm1::DescribeComponents() {
    // Names for the controls whose caption does not say what they do, or that have none.
    const TAccessibleText texts[] = {
        {&Get<&TForm1::PanelSch>, "Схема", "Схема дистанционного питания"},
        {&Get<&TForm1::ShURP>, "Источник ДП", nullptr},
        {&Get<&TForm1::LineRP>, "Провод источника", nullptr},
        {&Get<&TForm1::LineA>, "Провод A", nullptr},
        {&Get<&TForm1::LineB>, "Провод B", nullptr},
        {&Get<&TForm1::LabRP_U>, nullptr, "Напряжение ДП, В"},
        {&Get<&TForm1::LabRP_I>, nullptr, "Ток источника ДП"},
        {&Get<&TForm1::LabRP_P>, nullptr, "Мощность источника ДП"},
        {&Get<&TForm1::LabURP_Calc>, nullptr, "Требуемое напряжение ДП"},
        {&Get<&TForm1::PanelP>, nullptr, "Мощность источника"},
        {&Get<&TForm1::PanelLRP>, nullptr, "Дроссель ДП, Ом"},
        {&Get<&TForm1::imLRP>, "Дроссель", "Условное обозначение дросселя"},
        {&Get<&TForm1::GroupBox1>, "Вывод", "Скриншот и печать"},
        {&Get<&TForm1::ButScr>, nullptr, "Сохранить схему в файл JPEG"},
        {&Get<&TForm1::Button1>, nullptr, "Напечатать окно"},
        {&Get<&TForm1::PanelButs>, "Регенераторы", "Добавление и удаление регенераторов"},
        {&Get<&TForm1::ButADD>, "Добавить регенератор", nullptr},
        {&Get<&TForm1::ButDel>, "Удалить регенератор", nullptr},
        {&Get<&TForm1::ButHelp>, "Справка", "О программе"},
        {&Get<&TForm1::LabImposs>, nullptr, "Нарушенное ограничение"},
        {&Get<&TForm1::MemoLog>, "Журнал расчета", nullptr},
        {&Get<&TForm1::StatBar>, "Строка состояния", nullptr},
    };
    for (const TAccessibleText& t : texts) {
        QWidget* w = t.Control(*this);
        if (t.Name != nullptr) w->setAccessibleName(QString::fromUtf8(t.Name));
        if (t.Description != nullptr) w->setAccessibleDescription(QString::fromUtf8(t.Description));
    }
    // The window starts with the focus on the schematic's box, which shows none; the first Tab then
    // reaches the supply voltage and the regenerators' values in reading order (PlaceGroupInTabOrder),
    // before the options below them.
    QWidget::setTabOrder(PanelSch, LabRP_U);
}

// The quantities of a regenerator's group, as a screen reader names them after the regenerator: a
// label is described by its quantity, a picture named by what it draws.
void TForm1::DescribeGroup(int n) {
    const dp::TRegenerator& r = State.Regs[static_cast<size_t>(n)];
    const QString reg = QStringLiteral("R") + QString::number(n) + QStringLiteral(": ");
    for (const dp::TGroupCopy& c : dp::GroupCopies()) {
        QWidget* w = c.Copy(r);
        if (w == nullptr) continue;
        const QString text = reg + QString::fromUtf8(c.Description);
        if (c.Shows)
            w->setAccessibleDescription(text);
        else
            w->setAccessibleName(text);
    }
}

// Tab reaches the values of the schematic in the order they are read: the supply voltage, then per
// regenerator its resistance, its length and diameter, its power; then the options.
void TForm1::PlaceGroupInTabOrder(int n) {
    const dp::TRegenerator& r = State.Regs[static_cast<size_t>(n)];
    QWidget* previous = n > 1 ? static_cast<QWidget*>(State.Regs[static_cast<size_t>(n - 1)].LabRL_P)
                              : static_cast<QWidget*>(LabRP_U);
    for (QWidget* w :
         {static_cast<QWidget*>(r.LabR), static_cast<QWidget*>(r.LabR_L), static_cast<QWidget*>(r.LabRL_P)}) {
        if (w == nullptr || previous == nullptr) continue;
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
}
