/*
 * Shows the chain as an editable table beside the source's figures, the limits and the design
 * answers, and turns each edit, fill, paste, insertion or deletion into one change of the inputs.
 * Every user action runs under Guarded. The chain_edits functions work the change out on a copy of
 * link_.Inputs(), and Apply hands it to link_.ChangeInputs with its undo step text, then writes
 * the refusals and the status line. While the window is hidden, ResultsPainted and InputsChanged
 * only set stale_. Refresh reloads the model and summary and asks the design worker once for each
 * new set of inputs.
 */
#include "table/chain_table_window.h"

#include "calc/survey.h"
#include "calc/verdict_words.h"
#include "controls/contrast.h"
#include "controls/dialogs.h"
#include "controls/event_guard.h"
#include "table/chain_table_model.h"
#include "table/design_worker.h"
#include "util/math_errors.h"
#include "util/uStrUtils.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace dp {

namespace {

QString Words(const char* text) {
    return QString::fromUtf8(text);
}

// Red marks: on the window's own background, the contrast the main window's marks are made for (a
// little above 4.5, for the smoothed strokes of small text); in a cell, bold text at 4.5.
constexpr double kMarkContrast = 4.7;
const QColor kRed = QColor::fromRgb(kColorRed);

// The text an editor holds: a line's text or the chosen word.
QString EditorText(QWidget* editor) {
    // A combo box is checked first because it is the editor of the SetBy column; any other kind of
    // editor gives an empty text.
    if (auto* box = qobject_cast<QComboBox*>(editor)) return box->currentText();
    if (auto* line = qobject_cast<QLineEdit*>(editor)) return line->text();
    return {};
}

// Editors of the cells: a line for numbers, a choice of the two words for how a resistance is set.
// Ctrl+Enter in an editor fills its text into every selected cell instead of the one edited.
class TCellDelegate final : public QStyledItemDelegate {
public:
    // fill_ receives the editor's text when Ctrl+Enter ends an edit; the window passes
    // FillSelection here.
    TCellDelegate(QObject* parent, std::function<void(const QString&)> fill)
        : QStyledItemDelegate(parent), fill_(std::move(fill)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const auto column = static_cast<TColumn>(index.column());
        QWidget* editor = nullptr;
        // The SetBy column offers only the two words of the column as choices.
        if (column == TColumn::SetBy) {
            auto* box = new QComboBox(parent);
            box->addItem(Words(kSetByEntered));
            box->addItem(Words(kSetByComputed));
            editor = box;
        } else {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
            // Typed text is capped at 255 characters.
            if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setMaxLength(255);
        }
        // Names the regenerator and the column: row index 2 of the length column gives "R3: "
        // followed by the column's words.
        editor->setAccessibleName(QStringLiteral("R") + QString::number(index.row() + 1) +
                                  QStringLiteral(": ") + ColumnWords(column));
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // The word the model gives for EditRole selects the matching item.
            box->setCurrentText(index.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        // Every commit passes the editor's text on, changed or not. EditCellText answers an
        // unchanged value with a status saying that the cell has no changes.
        model->setData(index, EditorText(editor), Qt::EditRole);
    }

protected:
    // The delegate filters the events of its editors. Ctrl with Return or Enter closes the editor
    // with RevertModelCache, so the text is not committed to the edited cell and TTableView does
    // not move down. Only then is the text filled into the selection. Returning true consumes the
    // key.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (enter && (key->modifiers() & Qt::ControlModifier)) {
                auto* editor = qobject_cast<QWidget*>(object);
                const QString text = EditorText(editor);
                emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
                fill_(text);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    std::function<void(const QString&)> fill_;
};

// The view: Enter on a cell edits it, as Enter, Space and F2 open a value's dialog on the schematic;
// Enter in an editor takes the value and goes on to the cell below, as a spreadsheet does.
class TTableView final : public QTableView {
public:
    using QTableView::QTableView;

protected:
    // Plain Enter on an editable cell opens its editor. With a modifier, while editing, or on a
    // result column, the key goes to QTableView as usual, which leaves Ctrl+Enter to the window's
    // fill action.
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && event->modifiers() == Qt::NoModifier && state() != EditingState &&
            currentIndex().isValid() && (model()->flags(currentIndex()) & Qt::ItemIsEditable)) {
            edit(currentIndex());
            return;
        }
        QTableView::keyPressEvent(event);
    }

    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
        QTableView::closeEditor(editor, hint);
        // Qt's delegate ends an edit with SubmitModelCache on Enter, after the text is committed,
        // and only then does the current cell move one row down. On the last row the index below
        // is invalid and the current cell stays. Escape, Tab and Ctrl+Enter use other hints, so
        // they do not move it.
        if (hint != QAbstractItemDelegate::SubmitModelCache) return;
        const QModelIndex below = model()->index(currentIndex().row() + 1, currentIndex().column());
        if (below.isValid()) setCurrentIndex(below);
    }

public:
    // The editor open on the current cell, if any.
    QWidget* OpenEditor() const { return state() == EditingState ? indexWidget(currentIndex()) : nullptr; }
    // Closes the open editor without handing its text to the model: it no longer writes into the
    // model when it loses the focus or is destroyed.
    void DropOpenEditor() {
        // NoHint goes to QTableView's own closeEditor, which bypasses the move down above and
        // commits nothing.
        if (QWidget* editor = OpenEditor()) QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
};

// "строка", "строки" or "строк" after the count n.
std::string RowsWord(int64_t n) {
    // Picks the Russian plural by the last two digits. A last digit of 1, except with tens of 11
    // (1, 21, 101), takes the first form. A last digit of 2 to 4, except with tens of 12 to 14 (2,
    // 23, 104), takes the second. Everything else (0, 5, 11, 12, 114) takes the third.
    const int64_t tens = n % 100, ones = n % 10;
    if (ones == 1 && tens != 11) return "строка";
    if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) return "строки";
    return "строк";
}

// The names a pasted block's first row may give its columns: the table's headings of the inputs.
QStringList InputHeadings() {
    // Lists the headings of the input columns in table order, for the message about a refused
    // header.
    QStringList names;
    for (int c = 0; c < kColumnCount; ++c)
        if (IsInputColumn(static_cast<TColumn>(c))) names << ColumnHeading(static_cast<TColumn>(c));
    return names;
}

// Lists the names of the CSV's section input columns, in their kChainColumns order, for the same
// message.
QStringList InputCsvNames() {
    QStringList names;
    for (const TChainColumnName& c : kChainColumns)
        if (c.Role == TColumnRole::SectionInput) names << QString::fromUtf8(c.Name);
    return names;
}

// The undo step of a value typed into a cell.
QString CellStepText(TCell cell) {
    return Words("Таблица, R") + QString::number(cell.Row + 1) + Words(": ") + ColumnWords(cell.Column);
}

// A cell's name in messages: "R", the 1-based row, then the column's heading in guillemets.
QString CellName(int row, TColumn column) {
    return QStringLiteral("R") + QString::number(row + 1) + Words(", «") + ColumnHeading(column) + Words("»");
}

} // namespace

// The Qt::Window flag makes this a window of its own even though it has a parent. The worker's
// answers arrive through the lambda in ShowDesignAnswers. CreateActions adds its actions to view_,
// so it must follow CreateParts. ApplyColors needs the labels and the model that CreateParts
// makes.
TChainTableWindow::TChainTableWindow(TChainTableLink link, QWidget* parent)
    : QWidget(parent, Qt::Window), link_(std::move(link)) {
    setWindowTitle(Words("Таблица цепочки"));
    setAccessibleName(Words("Таблица цепочки"));
    worker_ = std::make_unique<TDesignWorker>(
        this, [this](const TChainInputs& inputs, const TDesignAnswers& answers) {
            ShowDesignAnswers(inputs, answers);
        });
    CreateParts();
    CreateActions();
    ApplyColors();
    // Room for every column and a screenful of rows, within the screen.
    QSize size(900, 640);
    // On an available area of 1000 by 600 pixels, nine tenths is 900 by 540, so the 900 by 640
    // default becomes 900 by 540.
    if (const QScreen* s = screen()) size = size.boundedTo(s->availableGeometry().size() * 9 / 10);
    resize(size);
}

TChainTableWindow::~TChainTableWindow() {
    // The parts go after this window's members and while the main window may be going too: an editor
    // or a field that loses the focus as it is destroyed must reach neither.
    model_->OnEdit = nullptr;
    // view_ is always the TTableView made in CreateParts.
    static_cast<TTableView*>(view_)->DropOpenEditor();
    // Cuts editingFinished off from EditSupplyVoltage and currentRowChanged off from
    // link_.ShowRegenerator.
    supplyEdit_->disconnect(this);
    view_->selectionModel()->disconnect(this);
}

void TChainTableWindow::CreateParts() {
    auto* layout = new QVBoxLayout(this);
    // Narrow margins: beside the main window on a screen 1600 pixels wide, every column still shows.
    layout->setContentsMargins(4, 4, 4, 4);

    // The source: its supply voltage (which may be typed here), what the chain needs, current, power.
    auto* source = new QHBoxLayout();
    auto* supplyLabel = new QLabel(Words("&Напряжение ДП, В:"), this);
    supplyEdit_ = new QLineEdit(this);
    supplyEdit_->setMaxLength(255);
    supplyEdit_->setAccessibleName(Words("Напряжение ДП, В"));
    // Wide enough for the longest 32-bit integer text plus 16 pixels, since the voltage is taken
    // as a whole number.
    supplyEdit_->setMaximumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("-2147483648")) + 16);
    supplyLabel->setBuddy(supplyEdit_);
    // editingFinished comes on Enter or when the field loses the focus; EditSupplyVoltage checks
    // the text and applies it.
    connect(supplyEdit_, &QLineEdit::editingFinished, this,
            [this] { Guarded([this] { EditSupplyVoltage(supplyEdit_->text()); }); });
    needed_ = new QLabel(this);
    current_ = new QLabel(this);
    power_ = new QLabel(this);
    needed_->setObjectName(QStringLiteral("needed"));
    current_->setObjectName(QStringLiteral("current"));
    power_->setObjectName(QStringLiteral("power"));
    needed_->setAccessibleDescription(Words("Требуемое напряжение ДП"));
    current_->setAccessibleDescription(Words("Ток источника ДП"));
    power_->setAccessibleDescription(Words("Мощность источника ДП"));
    source->addWidget(supplyLabel);
    source->addWidget(supplyEdit_);
    for (QLabel* l : {needed_, current_, power_}) {
        source->addSpacing(16);
        source->addWidget(l);
    }
    source->addStretch(1);
    layout->addLayout(source);

    // The chain: how many regenerators, and the two choices of the schematic's option boxes.
    auto* chain = new QHBoxLayout();
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("count"));
    count_->setAccessibleDescription(Words("Число регенераторов"));
    auto* powerLabel = new QLabel(Words("Мощность &источника:"), this);
    powerBox_ = new QComboBox(this);
    powerBox_->setAccessibleName(Words("Мощность источника"));
    // The item data is the Is75W value itself, true for 75 W and false for 150 W. ShowSummary
    // finds the item with findData, and ChooseSourcePower reads the value back.
    powerBox_->addItem(Words("75 Вт"), true);
    powerBox_->addItem(Words("150 Вт"), false);
    powerLabel->setBuddy(powerBox_);
    auto* chokeLabel = new QLabel(Words("&Дроссель ДП:"), this);
    chokeBox_ = new QComboBox(this);
    chokeBox_->setAccessibleName(Words("Дроссель ДП, Ом"));
    for (const TChoke choke : {TChoke::R24, TChoke::R16, TChoke::R6, TChoke::None})
        chokeBox_->addItem(QString::fromStdString(ChokeName(choke)), static_cast<int>(choke));
    chokeLabel->setBuddy(chokeBox_);
    // Only what the user picks is a change: the boxes follow the inputs without one.
    connect(powerBox_, &QComboBox::activated, this,
            [this](int index) { Guarded([&] { ChooseSourcePower(powerBox_->itemData(index).toBool()); }); });
    connect(chokeBox_, &QComboBox::activated, this, [this](int index) {
        Guarded([&] { ChooseChoke(static_cast<TChoke>(chokeBox_->itemData(index).toInt())); });
    });
    chain->addWidget(count_);
    chain->addSpacing(24);
    chain->addWidget(powerLabel);
    chain->addWidget(powerBox_);
    chain->addSpacing(16);
    chain->addWidget(chokeLabel);
    chain->addWidget(chokeBox_);
    chain->addStretch(1);
    layout->addLayout(chain);

    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("notice"));
    QFont bold = notice_->font();
    bold.setBold(true);
    notice_->setFont(bold);
    notice_->setAccessibleDescription(Words("Нарушенное ограничение"));
    // Stays hidden until ShowSummary finds results that make it visible.
    notice_->hide();
    layout->addWidget(notice_);

    // The limits in words and the design answers: text a keyboard can reach and select. The lowest
    // feeding voltage has its button beside it.
    limits_ = new QLabel(this);
    lowest_ = new QLabel(this);
    design_ = new QLabel(this);
    limits_->setObjectName(QStringLiteral("limits"));
    lowest_->setObjectName(QStringLiteral("lowest"));
    design_->setObjectName(QStringLiteral("design"));
    limits_->setAccessibleName(Words("Ограничения"));
    lowest_->setAccessibleName(Words("Наименьшее напряжение ДП"));
    design_->setAccessibleName(Words("Физический минимум и запас регенераторов"));
    for (QLabel* l : {limits_, lowest_, design_}) {
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        // Plain text and selectable: result words show exactly as given and can be copied from the
        // keyboard.
        l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    lowestButton_ = new QPushButton(Words("Наи&меньшее напряжение ДП"), this);
    lowestButton_->setObjectName(QStringLiteral("lowestButton"));
    lowestButton_->setAccessibleDescription(
        Words("Установить наименьшее напряжение ДП, при котором цепочка питается"));
    connect(lowestButton_, &QPushButton::clicked, this, [this] {
        // Without a SetLowestSupply link, the button does nothing.
        if (link_.SetLowestSupply) link_.SetLowestSupply();
    });
    auto* answer = new QHBoxLayout();
    answer->addWidget(lowest_, 1);
    answer->addWidget(lowestButton_, 0, Qt::AlignTop);
    layout->addWidget(limits_);
    layout->addLayout(answer);
    layout->addWidget(design_);

    model_ = new TChainTableModel(this);
    // Each typed cell goes under Guarded to EditCellText, which works the change out against
    // link_.Inputs() and not against the model's copy.
    model_->OnEdit = [this](TCell cell, const QString& text) { Guarded([&] { EditCellText(cell, text); }); };
    view_ = new TTableView(this);
    view_->setModel(model_);
    view_->setItemDelegate(
        new TCellDelegate(view_, [this](const QString& text) { Guarded([&] { FillSelection(text); }); }));
    view_->setAccessibleName(Words("Таблица цепочки"));
    view_->setAccessibleDescription(Words(
        "Строка на регенератор: его участок, мощность и результаты расчёта. Enter или F2 — ввести "
        "значение, Ctrl+Enter — заполнить выделенное, Ctrl+D — заполнить вниз, Ctrl+V — вставить блок, "
        "Ctrl+C — копировать, Insert — добавить регенератор ниже, Delete — удалить выделенные, Ctrl+G — "
        "перейти к регенератору"));
    view_->setAlternatingRowColors(true);
    view_->setTabKeyNavigation(false); // Tab goes on to the summary; the arrows move between cells
    // AnyKeyPressed lets typing on a cell open its editor with that key.
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Rows as tall as a line of text and its margins, so that many regenerators fit in view.
    view_->verticalHeader()->setDefaultSectionSize(QFontMetrics(view_->font()).height() + 8);
    view_->horizontalHeader()->setHighlightSections(true);
    // Columns wide enough for the headings and for figures of the usual sizes, decided once: a width
    // that follows every calculation would make the columns jump while typing. The "how set" words
    // fit the cell; its editor's list shows them whole.
    const QFontMetrics metrics(view_->font());
    // A figure's width is that of the sample text "99999,9" plus 12 pixels.
    const int figure = metrics.horizontalAdvance(QStringLiteral("99999,9")) + 12;
    for (int c = 0; c < kColumnCount; ++c) {
        const auto column = static_cast<TColumn>(c);
        const int heading =
            QFontMetrics(view_->horizontalHeader()->font()).horizontalAdvance(ColumnHeading(column)) + 16;
        const int words = column == TColumn::SetBy ? metrics.horizontalAdvance(Words(kSetByComputed)) + 8 : 0;
        // Each column takes the widest of the figure, its heading and, for SetBy only, the
        // computed word. A 90-pixel heading against a 60-pixel figure gives 90.
        view_->setColumnWidth(c, std::max({figure, heading, words}));
    }
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex&) {
                // The user's moves to another row reach the schematic as a 1-based number. Moves
                // the window makes itself set selectingFromOutside_ and are not sent back.
                if (selectingFromOutside_ || !now.isValid() || !link_.ShowRegenerator) return;
                link_.ShowRegenerator(now.row() + 1);
            });
    layout->addWidget(view_, 1);

    status_ = new QLabel(this);
    status_->setWordWrap(true);
    status_->setTextFormat(Qt::PlainText);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    status_->setAccessibleName(Words("Сообщение таблицы"));
    layout->addWidget(status_);

    // Tab goes from the supply field through the two boxes and the table to the summary texts and
    // the status line.
    setTabOrder(supplyEdit_, powerBox_);
    setTabOrder(powerBox_, chokeBox_);
    setTabOrder(chokeBox_, view_);
    setTabOrder(view_, limits_);
    setTabOrder(limits_, lowest_);
    setTabOrder(lowest_, lowestButton_);
    setTabOrder(lowestButton_, design_);
    setTabOrder(design_, status_);
    view_->setFocus();
}

// The window's own actions, in the order of its menu: the text there, the keys, whether they work only
// while the table has the focus (an editor keeps its own keys), and the action.
struct TChainTableWindow::TActionRow {
    const char* Text; // nullptr: a line between groups of the menu
    // Called each time the keys are needed; Paste's keys come from the platform's bindings.
    QList<QKeySequence> (*Keys)();
    // True: a shortcut of the table alone, which does not fire in its editors. False: active
    // anywhere in the window.
    bool OfView;
    void (TChainTableWindow::*Run)();
    // False for an action that only the window carries and that the context menu does not list.
    bool InMenu = true;
};

const std::vector<TChainTableWindow::TActionRow>& TChainTableWindow::ActionRows() {
    using K = QKeySequence;
    // Built once, on the first call; rows with a null Text are separators.
    static const std::vector<TActionRow> rows = {
        {"&Копировать", [] { return QList<K>{K::Copy}; }, true, &TChainTableWindow::CopyPlain},
        {"Копировать с &заголовками", [] { return QList<K>{K(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}; }, true,
         &TChainTableWindow::CopyWithHeadings},
        {"&Вставить", [] { return K::keyBindings(K::Paste); }, true, &TChainTableWindow::PasteClipboard},
        {nullptr, nullptr, true, nullptr},
        {"&Заполнить выделенное",
         [] {
             // Ctrl with Return, with Enter, and with keypad Enter as Qt reports it (keypad
             // modifier set), so that every Enter key fills.
             return QList<K>{K(Qt::CTRL | Qt::Key_Return), K(Qt::CTRL | Qt::Key_Enter),
                             K(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter))};
         },
         true, &TChainTableWindow::FillWithCurrent},
        {"Заполнить в&низ", [] { return QList<K>{K(Qt::CTRL | Qt::Key_D)}; }, true,
         &TChainTableWindow::FillDown},
        {nullptr, nullptr, true, nullptr},
        {"Доб&авить регенератор ниже", [] { return QList<K>{K(Qt::Key_Insert)}; }, true,
         &TChainTableWindow::InsertRegenerator},
        {"&Удалить выделенные регенераторы", [] { return QList<K>{K(Qt::Key_Delete)}; }, true,
         &TChainTableWindow::DeleteRegenerators},
        {nullptr, nullptr, true, nullptr},
        {"&Перейти к регенератору...", [] { return QList<K>{K(Qt::CTRL | Qt::Key_G)}; }, false,
         &TChainTableWindow::GoToRegenerator},
        {"&Отменить", [] { return QList<K>{K(Qt::CTRL | Qt::Key_Z)}; }, false, &TChainTableWindow::UndoStep},
        {"Пов&торить",
         [] {
             return QList<K>{K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), K(Qt::CTRL | Qt::Key_Y)};
         },
         false, &TChainTableWindow::RedoStep},
        {"За&крыть таблицу", [] { return QList<K>{K(Qt::CTRL | Qt::Key_W)}; }, false,
         &TChainTableWindow::CloseTable},
        // Not in the menu it opens: the keys the main window opens its menu with.
        {"Открыть меню таблицы",
         [] {
             return QList<K>{K(Qt::Key_Menu), K(Qt::SHIFT | Qt::Key_F10), K(Qt::Key_F10)};
         },
         false, &TChainTableWindow::OpenMenu, false},
    };
    return rows;
}

// Lists each action with its keys for display. Separators are skipped, keypad duplicates dropped,
// '&' removed and a closing "..." cut. For example, "&Перейти к регенератору..." with Ctrl+G
// becomes "Перейти к регенератору" together with the native text of Ctrl+G.
std::vector<TChainTableWindow::TKeyEntry> TChainTableWindow::KeyList() {
    std::vector<TKeyEntry> list;
    for (const TActionRow& row : ActionRows()) {
        if (row.Text == nullptr) continue;
        QStringList keys;
        for (const QKeySequence& k : row.Keys()) {
            if (k[0].keyboardModifiers() & Qt::KeypadModifier) continue; // the same key on the keypad
            keys << k.toString(QKeySequence::NativeText);
        }
        keys.removeDuplicates();
        QString text = Words(row.Text);
        text.remove(u'&');
        if (text.endsWith(QStringLiteral("..."))) text.chop(3);
        list.push_back({text, keys.join(QStringLiteral(", "))});
    }
    return list;
}

// Separators and in-menu actions are added to view_, whose context menu lists them in order. An
// action whose keys must work outside the table, or which is not in the menu, is also added to the
// window. A WidgetShortcut added only to view_ fires only while the table itself has the focus.
void TChainTableWindow::CreateActions() {
    view_->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const TActionRow& row : ActionRows()) {
        auto* action = new QAction(this);
        if (row.Text == nullptr) {
            action->setSeparator(true);
            view_->addAction(action);
            continue;
        }
        action->setText(Words(row.Text));
        action->setShortcuts(row.Keys());
        action->setShortcutContext(row.OfView ? Qt::WidgetShortcut : Qt::WindowShortcut);
        const auto run = row.Run;
        // The member pointer is copied into the lambda, and the action runs under Guarded like
        // every other user action.
        connect(action, &QAction::triggered, this, [this, run] { Guarded([&] { (this->*run)(); }); });
        if (row.InMenu) view_->addAction(action);
        if (!row.OfView || !row.InMenu) addAction(action);
    }
}

void TChainTableWindow::CopyPlain() {
    CopySelection(false);
}

void TChainTableWindow::CopyWithHeadings() {
    CopySelection(true);
}

void TChainTableWindow::FillWithCurrent() {
    // Fills the current cell's CopyText, an exact input or a result's shown text, into every
    // selected cell; FillCells counts result columns and leaves them.
    const QModelIndex current = view_->currentIndex();
    if (current.isValid())
        FillSelection(model_->CopyText(current.row(), static_cast<TColumn>(current.column())));
}

void TChainTableWindow::UndoStep() {
    UndoOrRedo(link_.Undo, Words("Отменено последнее изменение цепочки."));
}

void TChainTableWindow::RedoStep() {
    UndoOrRedo(link_.Redo, Words("Повторено отмененное изменение цепочки."));
}

void TChainTableWindow::CloseTable() {
    close();
}

void TChainTableWindow::OpenMenu() {
    // As the desktop's Menu key does: the menu of the control with the focus, at it (the table's at
    // its current cell).
    QWidget* focus = QApplication::focusWidget();
    // A focus that is missing or lies in another window falls back to the table.
    if (focus == nullptr || focus->window() != this) focus = view_;
    QPoint pos(0, focus->height());
    // visualRect is in viewport coordinates, so the event goes to the viewport at the current
    // cell's bottom-left corner, or at its top-left when there is no current cell.
    if (focus == view_ || focus == view_->viewport()) {
        focus = view_->viewport();
        const QRect cell = view_->visualRect(view_->currentIndex());
        pos = cell.isValid() ? cell.bottomLeft() : QPoint(0, 0);
    }
    // A keyboard context-menu event, sent synchronously; its global position maps pos from the
    // widget that receives it.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, pos, focus->mapToGlobal(pos));
    QCoreApplication::sendEvent(focus, &event);
}

// ---- Keeping in step ----

void TChainTableWindow::ResultsPainted() {
    // While the window is hidden the work waits; stale_ makes showEvent or SelectRegenerator
    // refresh later.
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    Refresh();
}

void TChainTableWindow::InputsChanged() {
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    // A visible window refreshes only when the link's inputs differ from the copy in the model.
    if (link_.Inputs() != model_->Inputs()) Refresh();
}

void TChainTableWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_) Refresh();
}

void TChainTableWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // ApplyColors reaches the labels and the model made in CreateParts, so a palette change
    // repaints only once view_ is set.
    if (event->type() == QEvent::PaletteChange && view_ != nullptr) ApplyColors();
}

// Reloads from the link: the model, the summary and, for inputs not yet asked about, the design
// answers.
void TChainTableWindow::Refresh() {
    stale_ = false;
    const TChainInputs inputs = link_.Inputs();
    const TResults* results = link_.ShownResults ? link_.ShownResults() : nullptr;
    // Results count as those of these inputs only when they finished and the link says they are
    // current, so a faulted run has no results in the table.
    const bool current =
        results != nullptr && results->Finished() && link_.ResultsCurrent && link_.ResultsCurrent();
    // The rows may come and go: the current cell moves with them, which is no selection of the user's.
    selectingFromOutside_ = true;
    model_->SetChain(inputs, results, current);
    selectingFromOutside_ = false;
    if (statusOf_ && *statusOf_ != inputs) {
        status_->clear(); // it spoke of inputs that are no more
        statusOf_.reset();
    }
    ShowSummary(results, current);
    // The worker is asked once for each distinct set of inputs. A refresh for the same inputs
    // keeps the answers already shown or still on their way.
    if (designAsked_ != inputs) {
        designAsked_ = inputs;
        designShown_ = false;
        lowest_->setText(Words("Ищутся наименьшее напряжение ДП, предел цепочки и запас регенераторов..."));
        design_->clear();
        design_->hide();
        worker_->Request(inputs);
    }
}

// Fills the summary from the model's inputs and the shown results; ApplyColors at the end paints
// the red flags decided here.
void TChainTableWindow::ShowSummary(const TResults* results, bool current) {
    const TChainInputs& inputs = model_->Inputs();
    // The field is rewritten unless the user is typing in it, that is, unless it has the focus and
    // modified text.
    if (!supplyEdit_->hasFocus() || !supplyEdit_->isModified()) {
        supplyEdit_->setText(QString::number(inputs.U_RP));
        supplyEdit_->setModified(false);
    }
    const auto text = [&](TSourceLabel l) {
        return results != nullptr && results->Source(l) ? QString::fromStdString(*results->Source(l))
                                                        : QString();
    };
    // A label is red when the results give it kColorRed.
    const auto red = [&](TSourceLabel l) { return results != nullptr && results->Color(l) == kColorRed; };
    needed_->setText(Words("Требуется: ") + text(TSourceLabel::LabURP_Calc));
    current_->setText(text(TSourceLabel::LabRP_I));
    power_->setText(text(TSourceLabel::LabRP_P));
    count_->setText(Words("Регенераторов: ") + QString::number(inputs.Regs.size()));
    powerBox_->setCurrentIndex(powerBox_->findData(inputs.Is75W));
    chokeBox_->setCurrentIndex(chokeBox_->findData(static_cast<int>(inputs.Choke)));
    neededRed_ = red(TSourceLabel::LabURP_Calc);
    currentRed_ = red(TSourceLabel::LabRP_I);
    powerRed_ = red(TSourceLabel::LabRP_P);
    // The notice text is copied whenever the results have one, but it is shown only when
    // ImpossVisible says so.
    const bool notice = results != nullptr && results->ImpossVisible.value_or(false);
    notice_->setText(results != nullptr && results->ImpossCaption
                         ? QString::fromStdString(*results->ImpossCaption)
                         : QString());
    notice_->setVisible(notice);

    QStringList lines;
    limitsRed_ = false;
    // With no results, one line says so. Results not of these inputs give a line telling whether
    // they finished or faulted. Current results give the limit lines, which turn red when the
    // verdict flags any.
    if (results == nullptr) {
        lines << Words("Расчёта ещё не было: результатов нет.");
    } else if (!results->Finished() && current) {
        lines << Words("Расчёт прерван ошибкой «") + QString::fromStdString(results->Error) +
                     Words("»: результатов в таблице нет.");
    } else if (!current) {
        lines
            << (results->Finished()
                    ? Words(
                          "Результаты на схеме получены не для этих данных (расчёт отменён или не выполнен): "
                          "в таблице их нет.")
                    : Words("Расчёт прерван ошибкой «") + QString::fromStdString(results->Error) +
                          Words("»: результатов в таблице нет."));
    } else {
        for (const std::string& l : LimitLines(*results)) lines << QString::fromStdString(l);
        limitsRed_ = results->Verdict && results->Verdict->Any();
    }
    limits_->setText(lines.join(u'\n'));
    ApplyColors();
}

void TChainTableWindow::ShowDesignAnswers(const TChainInputs& inputs, const TDesignAnswers& answers) {
    if (inputs != model_->Inputs()) return; // the inputs have changed since: their answers are on the way
    designShown_ = true;
    QStringList lines;
    // The first answer line goes into lowest_ beside its button and the rest into design_, which
    // is hidden when there are none. Three lines put one in lowest_ and two in design_.
    for (const std::string& l : DesignAnswerLines(answers, inputs.U_RP)) lines << QString::fromStdString(l);
    // The feeding voltages first, beside the button that sets the lowest; the others below.
    lowest_->setText(lines.isEmpty() ? QString() : lines.takeFirst());
    design_->setText(lines.join(u'\n'));
    design_->setVisible(!lines.isEmpty());
}

// Each label gets the window's palette afresh, so a label that is no longer red loses its red. Red
// labels get the mark colour, which ReadableOn adjusts against the window background to
// kMarkContrast, and the notice is always red. Cells use ReadableOn against the view's base colour
// without a contrast argument.
void TChainTableWindow::ApplyColors() {
    const QColor mark = ReadableOn(kRed, palette().color(QPalette::Window), kMarkContrast);
    const auto paint = [&](QLabel* l, bool isRed) {
        QPalette p = palette();
        if (isRed) p.setColor(QPalette::WindowText, mark);
        l->setPalette(p);
    };
    paint(needed_, neededRed_);
    paint(current_, currentRed_);
    paint(power_, powerRed_);
    paint(notice_, true);
    paint(limits_, limitsRed_);
    model_->SetMarkColor(ReadableOn(kRed, view_->palette().color(QPalette::Base)));
}

// Returns the summary as text lines in screen order: the supply field as typed, the four labels,
// the two choices, the notice when shown, and the non-empty multi-line labels split into their
// lines.
QStringList TChainTableWindow::SummaryLines() const {
    QStringList lines;
    lines << Words("Напряжение ДП, В: ") + supplyEdit_->text();
    for (const QLabel* l : {needed_, current_, power_, count_}) lines << l->text();
    lines << Words("Мощность источника: ") + powerBox_->currentText();
    lines << Words("Дроссель ДП: ") + chokeBox_->currentText();
    // isVisibleTo asks whether the notice is shown within this window, whether or not the window
    // itself is on screen.
    if (notice_->isVisibleTo(this)) lines << notice_->text();
    for (const QLabel* l : {limits_, lowest_, design_})
        if (!l->text().isEmpty()) lines << l->text().split(u'\n');
    return lines;
}

QString TChainTableWindow::StatusText() const {
    return status_->text();
}

void TChainTableWindow::SetStatus(const QString& text) {
    status_->setText(text);
    // Records the inputs the status speaks of; Refresh clears the status once the link's inputs
    // differ from them.
    statusOf_ = link_.Inputs();
}

void TChainTableWindow::UndoOrRedo(const std::function<void()>& step, const QString& done) {
    // A missing undo or redo link does nothing. The status is set only when the step changed the
    // inputs, so a step that changes nothing says nothing. When the step throws, the status is
    // still set before the exception goes on.
    if (!step) return;
    const TChainInputs before = link_.Inputs();
    const auto say = [&] {
        if (link_.Inputs() != before) SetStatus(done);
    };
    try {
        step();
    } catch (...) {
        say();
        throw;
    }
    say();
}

void TChainTableWindow::Guarded(const std::function<void()>& action) {
    // Every user action of the window, from keys, menus, editors and fields, runs through
    // RunGuarded here.
    RunGuarded(action);
}

// ---- The main window's actions ----

void TChainTableWindow::ShareActions(const std::vector<TSharedActions>& groups) {
    // After one separator, adds one submenu entry per group to the table's context menu. Each
    // action is also added to this window so that its keys work here.
    const auto separator = [this] {
        auto* line = new QAction(this);
        line->setSeparator(true);
        view_->addAction(line);
    };
    separator();
    for (const TSharedActions& group : groups) {
        auto* entry = new QAction(group.Group, this);
        auto* menu = new QMenu(this);
        for (QAction* action : group.Actions) {
            menu->addAction(action);
            addAction(action); // its keys work in this window
        }
        entry->setMenu(menu);
        view_->addAction(entry);
    }
}

QList<QKeySequence> TChainTableWindow::OwnKeys() {
    // Collects every key of the window's own actions, the menu-opening keys included; separators
    // have no Keys and are skipped.
    QList<QKeySequence> keys;
    for (const TActionRow& row : ActionRows())
        if (row.Keys != nullptr) keys << row.Keys();
    return keys;
}

void TChainTableWindow::Say(const QString& text) {
    SetStatus(text);
}

int TChainTableWindow::LeastWidth() const {
    // The width at which every input column shows: both margins, the view's frame on both sides,
    // the row-number header, the input columns and a vertical scroll bar. Result columns are left
    // out and may need scrolling.
    int columns = 0;
    for (int c = 0; c < kColumnCount; ++c)
        if (IsInputColumn(static_cast<TColumn>(c))) columns += view_->columnWidth(c);
    const QMargins margins = layout()->contentsMargins();
    const QStyle* style = view_->style();
    const int bar = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_);
    // The numbers' column as wide as the last regenerator's name, between the header's margins.
    const QHeaderView* numbers = view_->verticalHeader();
    // The row header fits the longest name, "R" with MaxRegs, plus the header margin on each side
    // and two pixels.
    const int names =
        numbers->fontMetrics().horizontalAdvance(QStringLiteral("R") + QString::number(MaxRegs)) +
        2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, numbers) + 2;
    return margins.left() + margins.right() + 2 * view_->frameWidth() + names + columns + bar;
}

// ---- Finding a place ----

void TChainTableWindow::SelectRegenerator(int n) {
    // n is 1-based. A hidden window ignores it, and a stale one refreshes first so that a
    // regenerator just added already has its row.
    if (!isVisible()) return;
    if (stale_) Refresh();
    if (n < 1 || n > model_->rowCount()) return;
    const QModelIndex current = view_->currentIndex();
    // Keeps the current column, so moving between regenerators stays in the same column.
    const QModelIndex target = model_->index(n - 1, current.isValid() ? current.column() : 0);
    // The move comes from outside and is not reported back through ShowRegenerator.
    selectingFromOutside_ = true;
    view_->selectionModel()->setCurrentIndex(target,
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selectingFromOutside_ = false;
    view_->scrollTo(target);
}

void TChainTableWindow::GoToRegenerator() {
    const int rows = model_->rowCount();
    if (rows < 1) return;
    const QModelIndex current = view_->currentIndex();
    // Asks for a number from 1 to the row count, proposing the current row. SelectRegenerator does
    // not report the move, so the schematic is told below.
    const std::optional<int> n =
        Dialogs().InputNumber(this, Words("Переход к регенератору"),
                              Words("Номер регенератора (от 1 до ") + QString::number(rows) + Words("):"),
                              current.isValid() ? current.row() + 1 : 1, 1, rows);
    if (!n) return;
    SelectRegenerator(*n);
    if (link_.ShowRegenerator) link_.ShowRegenerator(*n);
    view_->setFocus(Qt::ShortcutFocusReason);
}

// ---- Changes ----

std::vector<TCell> TChainTableWindow::SelectedCells() const {
    // Returns the selected cells sorted by row, then column, or the current cell alone when
    // nothing is selected. (3, Length), (1, Power), (1, Resistance) come out as (1, Resistance),
    // (1, Power), (3, Length), so the first cell is on the top row, which pastes and copies start
    // from.
    std::vector<TCell> cells;
    for (const QModelIndex& i : view_->selectionModel()->selectedIndexes())
        cells.push_back({i.row(), static_cast<TColumn>(i.column())});
    if (cells.empty() && view_->currentIndex().isValid())
        cells.push_back({view_->currentIndex().row(), static_cast<TColumn>(view_->currentIndex().column())});
    std::sort(cells.begin(), cells.end(), [](const TCell& a, const TCell& b) {
        return a.Row != b.Row ? a.Row < b.Row : a.Column < b.Column;
    });
    return cells;
}

void TChainTableWindow::SelectRange(int top, int left, int bottom, int right) {
    // Clamps the bottom and right to the table: a bottom of 12 in a table of 10 rows becomes 9. An
    // empty range selects nothing.
    bottom = std::min(bottom, model_->rowCount() - 1);
    right = std::min(right, kColumnCount - 1);
    if (top > bottom || left > right) return;
    selectingFromOutside_ = true;
    // The current index is set with NoUpdate so that the selection made next is the only one. Both
    // changes count as from outside, so neither goes back to the schematic.
    view_->selectionModel()->setCurrentIndex(model_->index(top, left), QItemSelectionModel::NoUpdate);
    view_->selectionModel()->select(QItemSelection(model_->index(top, left), model_->index(bottom, right)),
                                    QItemSelectionModel::ClearAndSelect);
    selectingFromOutside_ = false;
}

namespace {

// A refused cell: what it keeps, where the chain has its row (a paste may have meant to add it).
QString RefusalText(const TRefusal& r, const TChainTableModel& model) {
    const QString text =
        CellName(r.Row, r.Column) + Words(": не принято «") + r.Text + Words("» — ") + r.Reason;
    // The kept value is added only for rows the table has; a row that a paste meant to append has
    // no value to keep.
    if (r.Row >= model.rowCount()) return text;
    return text + Words("; оставлено ") + model.CopyText(r.Row, r.Column);
}

// What a change did besides the values it took.
QStringList ChangeDetails(const TTableChange& c, const TChainTableModel& model) {
    // Lists only non-zero counts, and of the refused cells only the first in full.
    QStringList parts;
    if (c.RowsAdded > 0) parts << Words("добавлено регенераторов: ") + QString::number(c.RowsAdded);
    if (c.EmptyCells > 0)
        parts << Words("пустых ячеек (значения оставлены): ") + QString::number(c.EmptyCells);
    if (c.ResultCells > 0)
        parts << Words("ячеек результатов (они вычисляются и не вводятся): ") +
                     QString::number(c.ResultCells);
    if (c.CellsBeyond > 0)
        parts << Words("ячеек правее таблицы (не вставлены): ") + QString::number(c.CellsBeyond);
    if (!c.Refused.empty())
        parts << Words("не принято ячеек: ") + QString::number(static_cast<int>(c.Refused.size())) +
                     Words(", первая — ") + RefusalText(c.Refused.front(), model);
    return parts;
}

} // namespace

void TChainTableWindow::Apply(const TTableChange& change, const QString& stepText, const QString& message) {
    // Refusals and status follow the change. The status is the message, then the details after ";
    // ", then a period; an empty message with no details clears the status.
    const auto report = [&] {
        model_->SetRefusals(change.Refused);
        QStringList parts = ChangeDetails(change, *model_);
        QString text = message;
        if (!parts.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("; ")) + parts.join(QStringLiteral("; "));
        SetStatus(text.isEmpty() ? text : text + u'.');
    };
    // A change that leaves the inputs as they are makes no undo step but is still reported, as
    // with a fill whose cells already hold the value.
    if (change.After != link_.Inputs()) {
        try {
            link_.ChangeInputs(change.After, stepText);
        } catch (...) {
            report(); // the change is made and painted; the calculation's fault follows in the error box
            throw;
        }
    }
    report();
}

void TChainTableWindow::EditCellText(TCell cell, const QString& text) {
    // A typed cell: refused text changes nothing, an unchanged value is only reported, and
    // anything else becomes one undo step.
    const TTableChange change = EditCell(link_.Inputs(), cell, text);
    if (!change.Refused.empty()) {
        // Nothing changed: the cell keeps its value and says why, beside the cells refused before it,
        // and so does the status line.
        std::vector<TRefusal> refusals;
        // Refusals of other cells stay marked; an earlier refusal of the same cell gives way to
        // the new one.
        for (const TRefusal& r : model_->Refusals())
            if (r.Row != cell.Row || r.Column != cell.Column) refusals.push_back(r);
        refusals.push_back(change.Refused.front());
        model_->SetRefusals(std::move(refusals));
        SetStatus(RefusalText(change.Refused.front(), *model_) + u'.');
        return;
    }
    // The status repeats the value as stored, in InputText's form, and not as it was typed.
    const QString value = InputText(change.After.Regs.at(static_cast<size_t>(cell.Row)), cell.Column);
    if (change.After == link_.Inputs()) {
        SetStatus(CellName(cell.Row, cell.Column) + Words(": ") + value + Words(", без изменений."));
        return;
    }
    Apply(change, CellStepText(cell), CellName(cell.Row, cell.Column) + Words(": ") + value);
}

void TChainTableWindow::FillSelection(const QString& text) {
    const std::vector<TCell> cells = SelectedCells();
    if (cells.empty()) return;
    // Taken counts the cells that took the text; result cells are counted apart by FillCells.
    const TTableChange change = FillCells(link_.Inputs(), cells, text);
    Apply(change, Words("Заполнение выделенного"),
          Words("Заполнено ячеек: ") + QString::number(change.Taken) + Words(" значением «") + text +
              Words("»"));
}

void TChainTableWindow::FillDown() {
    std::set<int> rows;
    std::set<int> columns;
    // The selection's rows and columns, each sorted and unique, make a grid. Cells (2, Length) and
    // (5, Diameter) give rows {2, 5} and both columns, so row 5 takes row 2's length and diameter
    // even though (2, Diameter) and (5, Length) were not selected.
    for (const TCell& c : SelectedCells()) {
        rows.insert(c.Row);
        columns.insert(static_cast<int>(c.Column));
    }
    if (rows.empty()) return;
    std::vector<TColumn> cols;
    for (const int c : columns) cols.push_back(static_cast<TColumn>(c));
    const TTableChange change = dp::FillDown(link_.Inputs(), {rows.begin(), rows.end()}, cols);
    Apply(change, Words("Заполнение вниз"), Words("Заполнено вниз ячеек: ") + QString::number(change.Taken));
}

void TChainTableWindow::PasteClipboard() {
    // The spreadsheet's own bytes where the clipboard has them: a large block is then read where it
    // lies, without a copy of it in UTF-16.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    const QString utf8 = QStringLiteral("text/plain;charset=utf-8");
    if (mime != nullptr && mime->hasFormat(utf8)) {
        const QByteArray bytes = mime->data(utf8);
        const std::string_view text(bytes.constData(), static_cast<size_t>(bytes.size()));
        // Scoped to this branch, so it lasts exactly as long as the Paste call below.
        const TPasteSource source(*this, text, {});
        Paste(ParseBlock(text));
        return;
    }
    PasteText(QGuiApplication::clipboard()->text());
}

void TChainTableWindow::PasteText(const QString& text) {
    const TPasteSource source(*this, {}, text);
    Paste(ParseBlock(QStringView(text)));
}

void TChainTableWindow::Paste(const TBlock& block) {
    // An empty block names its cause: a header with nothing below it, or a clipboard without text.
    if (block.RowCount == 0) {
        SetStatus(block.Named || block.HeaderSkipped
                      ? Words("Под строкой заголовка нет значений: вставлять нечего.")
                      : Words("В буфере обмена нет текста: вставлять нечего."));
        return;
    }
    std::vector<TCell> cells = SelectedCells();
    if (cells.empty()) cells.push_back({0, TColumn::Resistance}); // nothing chosen yet: the top left
    const TChainInputs before = link_.Inputs();
    // One value into a selection of many cells fills them, as a spreadsheet does.
    if (!block.Named && block.RowCount == 1 && block.Rows.front().size() == 1 && cells.size() > 1) {
        const TTableChange change = PasteIntoCells(before, cells, block.Rows.front().front());
        if (change.Refusing()) return RefusePaste(change, block, cells.front().Row);
        Apply(change, Words("Вставка в таблицу"),
              Words("Вставлено значений: ") + QString::number(change.Taken));
        return;
    }
    // The block starts at the first selected row and the leftmost selected column: cells (2,
    // Length) and (3, Resistance) give row 2 and Resistance.
    const int top = cells.front().Row;
    int left = static_cast<int>(cells.front().Column);
    for (const TCell& c : cells) left = std::min(left, static_cast<int>(c.Column));
    const TTableChange change = PasteBlock(before, block, top, static_cast<TColumn>(left));
    if (change.Refusing()) return RefusePaste(change, block, top);
    QString message = Words("Вставлено значений: ") + QString::number(change.Taken);
    if (block.HeaderSkipped) message += Words("; строка заголовка пропущена");
    if (block.Named) message += Words("; по названиям столбцов");
    if (!block.NotPasted.isEmpty())
        message += Words("; не вставляются (результаты, номер, источник): ") + QuotedNames(block.NotPasted);
    Apply(change, Words("Вставка в таблицу"), message);
    // The cells the block went into.
    int first = kColumnCount, last = -1;
    // A named block spans its lowest to highest pasted column; an unnamed one starts at left and
    // is as wide as its widest kept row. SelectRange clamps whatever lies beyond the table.
    if (block.Named) {
        for (const std::optional<TColumn>& c : block.Columns) {
            if (!c) continue;
            first = std::min(first, static_cast<int>(*c));
            last = std::max(last, static_cast<int>(*c));
        }
    } else {
        size_t width = 0;
        for (const auto& row : block.Rows) width = std::max(width, row.size());
        first = left;
        last = left + static_cast<int>(width) - 1;
    }
    // Selects rows top to top + RowCount - 1: a 3-row block at row 4 selects rows 4 to 6.
    SelectRange(top, first, top + static_cast<int>(block.RowCount) - 1, last);
}

void TChainTableWindow::RefusePaste(const TTableChange& change, const TBlock& block, int top) {
    // Explains a refused paste in the status line and a warning box; nothing has changed. A header
    // fault is reported first, then too many rows, then the refused cells.
    QStringList lines;
    QString status;
    if (!change.Fault.isEmpty()) {
        lines << Words("В первой строке блока ") + change.Fault + Words(".");
        lines << Words("Столбцы называют заголовками таблицы (") + QuotedNames(InputHeadings()) +
                     Words(") или названиями CSV цепочки (") + QuotedNames(InputCsvNames()) + Words(").");
        status = change.Fault;
    } else if (change.RowsBeyond > 0 && block.RowCount > MaxRegs && OfferPlan(block)) {
        return;
    } else if (change.RowsBeyond > 0) {
        const QString rows = Words("В блоке ") + QString::number(block.RowCount) + u' ' +
                             QString::fromStdString(RowsWord(block.RowCount));
        const QString limit = Words("в цепочке не больше ") + QString::number(MaxRegs) + u' ' +
                              QString::fromStdString(RegeneratorsWord(MaxRegs));
        // Either the block alone is too long, or it fits but, starting at this row, reaches past
        // MaxRegs regenerators.
        if (block.RowCount > MaxRegs)
            lines << rows + Words(", а ") + limit + Words(".");
        else
            lines << rows + Words(": начиная с R") + QString::number(top + 1) +
                         Words(" они пришлись бы на регенераторы до R") +
                         QString::number(top + block.RowCount) + Words(", а ") + limit + Words(".");
        status = lines.back();
        // The status reuses that line without its closing period, because the period is added
        // below.
        status.chop(1);
    } else {
        const int count = static_cast<int>(change.Refused.size());
        lines << Words("Не приняты ячейки (") + QString::number(count) + Words("):");
        const int header = block.Named || block.HeaderSkipped ? 1 : 0;
        constexpr int kShown = 5;
        // The box lists at most five refused cells and counts the rest.
        for (int i = 0; i < std::min(count, kShown); ++i) {
            const TRefusal& r = change.Refused[static_cast<size_t>(i)];
            lines << CellName(r.Row, r.Column) + Words(" (строка ") +
                         QString::number(r.Row - top + 1 + header) + Words(" блока): «") + r.Text +
                         Words("» — ") + r.Reason;
        }
        if (count > kShown) lines << Words("и ещё ") + QString::number(count - kShown) + u'.';
        status = Words("не принято ячеек: ") + QString::number(count) + Words(", первая — ") +
                 RefusalText(change.Refused.front(), *model_);
        // The cells of the table that refused say why, each in its tooltip.
        std::vector<TRefusal> marked;
        // Only cells of existing rows are marked; refusals in rows that would have been appended
        // are only listed.
        for (const TRefusal& r : change.Refused)
            if (r.Row < model_->rowCount()) marked.push_back(r);
        model_->SetRefusals(std::move(marked));
    }
    SetStatus(Words("Вставка не выполнена, ничего не изменено: ") + status + u'.');
    ShowMessage(Words("Вставка не выполнена, ничего не изменено.\r") + lines.join(u'\r'), TMsgIcon::Warning);
}

bool TChainTableWindow::OfferPlan(const TBlock& block) {
    // Needs a PlanLine link and the pasted bytes or text, with the bytes read first when present.
    // A text that is not a survey of more than MaxRegs sections returns false, and RefusePaste
    // explains the rows instead. Once it asks, it returns true whether or not the plan is opened.
    if (!link_.PlanLine || (pasteBytes_.empty() && pasteText_.isEmpty())) return false;
    const TSurveyRead read =
        pasteBytes_.empty() ? ReadSurveyText(pasteText_.toUtf8().toStdString()) : ReadSurveyText(pasteBytes_);
    if (read.Fault != TSurveyFault::None || read.Survey.Line.Sections.size() <= static_cast<size_t>(MaxRegs))
        return false;
    const int count = static_cast<int>(read.Survey.Line.Sections.size());
    SetStatus(Words("Вставка не выполнена, ничего не изменено: в блоке ") + QString::number(block.RowCount) +
              u' ' + QString::fromStdString(RowsWord(block.RowCount)) + Words(", а в цепочке не больше ") +
              QString::number(MaxRegs) + u' ' + QString::fromStdString(RegeneratorsWord(MaxRegs)) + u'.');
    const bool plan = Dialogs().Question(
        Words("В блоке ") + QString::number(count) + u' ' + QString::fromStdString(RegeneratorsWord(count)) +
            Words(", а в цепочке не больше ") + QString::number(MaxRegs) +
            Words(".\rТаблица не изменена.\r") +
            Words("Открыть план питания для этих регенераторов как линии?"),
        QString::fromUtf8(kAppTitle), Words("Открыть план"), Words("Отмена"));
    if (plan)
        link_.PlanLine(read.Survey.Line, Words("Вставленный блок (") + QString::number(count) + u' ' +
                                             QString::fromStdString(RegeneratorsWord(count)) + u')');
    return true;
}

void TChainTableWindow::EditSupplyVoltage(const QString& text) {
    // Takes a whole number from the supply field. A text that is not an integer is refused and the
    // field shows the stored value again. The same value changes nothing; any other value is one
    // undo step that changes only U_RP.
    const TChainInputs before = link_.Inputs();
    int32_t u = before.U_RP;
    if (!TryStrToInt(text.trimmed().toStdString(), u)) {
        SetStatus(Words("Напряжение ДП: не принято «") + text + Words("» — не целое число; оставлено ") +
                  QString::number(before.U_RP) + Words(" В."));
        supplyEdit_->setText(QString::number(before.U_RP));
        supplyEdit_->setModified(false);
        return;
    }
    // Cleared so that ShowSummary may rewrite the field with the stored value.
    supplyEdit_->setModified(false);
    if (u == before.U_RP) return;
    TTableChange change;
    change.After = before;
    change.After.U_RP = u;
    Apply(change, Words("Напряжение ДП"), Words("Напряжение ДП: ") + QString::number(u) + Words(" В"));
}

void TChainTableWindow::TakeOpenEdit() {
    // Saves whatever is still being typed, in an open cell editor or the supply field, through
    // link_.StoreInputs instead of Apply, with no status and no refusal marks. A refused or
    // unchanged cell text, and a supply text that is not an integer, are dropped.
    auto* view = static_cast<TTableView*>(view_);
    if (QWidget* editor = view->OpenEditor()) {
        const QModelIndex index = view->currentIndex();
        const QString text = EditorText(editor);
        // The editor is dropped before anything is stored, so it cannot also commit its text as it
        // goes.
        view->DropOpenEditor();
        const TCell cell{index.row(), static_cast<TColumn>(index.column())};
        const TTableChange change = EditCell(link_.Inputs(), cell, text);
        if (change.Refused.empty() && change.After != link_.Inputs() && link_.StoreInputs)
            link_.StoreInputs(change.After, CellStepText(cell));
    }
    if (supplyEdit_->isModified()) {
        TChainInputs after = link_.Inputs();
        int32_t u = after.U_RP;
        if (TryStrToInt(supplyEdit_->text().trimmed().toStdString(), u) && u != after.U_RP &&
            link_.StoreInputs) {
            after.U_RP = u;
            link_.StoreInputs(after, Words("Напряжение ДП"));
        }
        // The field loses the focus as the window goes: nothing is left for it to enter then.
        supplyEdit_->setText(QString::number(link_.Inputs().U_RP));
        supplyEdit_->setModified(false);
    }
}

std::vector<int> TChainTableWindow::SelectedRows() const {
    // Returns the distinct selected rows in ascending order.
    std::set<int> rows;
    for (const TCell& c : SelectedCells()) rows.insert(c.Row);
    return {rows.begin(), rows.end()};
}

void TChainTableWindow::SelectRow(int row) {
    // Makes the row current and selects it whole, in the current column, clamped to the table. The
    // move is not marked as from outside, so it reaches ShowRegenerator through currentRowChanged.
    row = std::clamp(row, 0, model_->rowCount() - 1);
    const QModelIndex current = view_->currentIndex();
    const QModelIndex target = model_->index(row, current.isValid() ? current.column() : 0);
    view_->selectionModel()->setCurrentIndex(target,
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(target);
}

void TChainTableWindow::InsertRegenerator() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    // Below the current row; with several selected, below the last of them.
    const int row =
        view_->currentIndex().isValid() && rows.size() == 1 ? view_->currentIndex().row() : rows.back();
    const TTableChange change = dp::InsertRegenerator(link_.Inputs(), row);
    if (!change.Fault.isEmpty()) {
        SetStatus(Words("Регенератор не добавлен: ") + change.Fault + u'.');
        return;
    }
    // The new regenerator follows the given row, so its 1-based name is row + 2: inserting below
    // R3, which is row 2, adds R4.
    const QString name = QStringLiteral("R") + QString::number(row + 2);
    Apply(change, Words("Вставка регенератора"),
          Words("Добавлен ") + name + Words(" — копия R") + QString::number(row + 1) +
              Words("; регенераторов: ") + QString::number(change.After.Regs.size()));
    SelectRow(row + 1);
}

void TChainTableWindow::DeleteRegenerators() {
    // Deletes the regenerators of every selected row as one step; a fault leaves the chain as it
    // is.
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    const TTableChange change = dp::DeleteRegenerators(link_.Inputs(), rows);
    if (!change.Fault.isEmpty()) {
        SetStatus(Words("Регенераторы не удалены: ") + change.Fault + u'.');
        return;
    }
    QStringList names;
    for (const int r : rows) names << QStringLiteral("R") + QString::number(r + 1);
    constexpr int kNamed = 5;
    // Names up to five rows: seven rows give R1 to R5 followed by an ellipsis.
    const QString named = names.size() <= kNamed
                              ? names.join(QStringLiteral(", "))
                              : names.mid(0, kNamed).join(QStringLiteral(", ")) + Words(", …");
    Apply(change, Words("Удаление регенераторов"),
          Words("Удалено регенераторов: ") + QString::number(rows.size()) + Words(" (") + named +
              Words("); осталось: ") + QString::number(change.After.Regs.size()));
    // The first deleted index now holds the regenerator that followed it; where there is none,
    // SelectRow clamps to the last row.
    SelectRow(rows.front());
}

void TChainTableWindow::ChooseSourcePower(bool is75W) {
    // Changes one field on a copy. Apply reports the choice even when it was already in force.
    TTableChange change;
    change.After = link_.Inputs();
    change.After.Is75W = is75W;
    Apply(change, Words("Мощность источника"),
          Words("Мощность источника: ") + QString::number(is75W ? 75 : 150) + Words(" Вт"));
}

void TChainTableWindow::ChooseChoke(TChoke choke) {
    TTableChange change;
    change.After = link_.Inputs();
    change.After.Choke = choke;
    Apply(change, Words("Дроссель"), Words("Дроссель ДП: ") + QString::fromStdString(ChokeName(choke)));
}

void TChainTableWindow::CopySelection(bool withHeaders) {
    // Copies the bounding rectangle of the selection as tab-separated lines, each ending in "\n",
    // with exact input values and only the selected cells filled. Selecting (1, Resistance) and
    // (3, Power) gives three lines of five fields, two of them non-empty. With headings, the first
    // line holds the rectangle's column headings.
    const std::vector<TCell> cells = SelectedCells();
    if (cells.empty()) return;
    // SelectedCells is sorted by row, so its first and last cells give the top and bottom rows.
    int top = cells.front().Row, bottom = cells.back().Row;
    int left = kColumnCount, right = -1;
    std::set<std::pair<int, int>> selected;
    for (const TCell& c : cells) {
        left = std::min(left, static_cast<int>(c.Column));
        right = std::max(right, static_cast<int>(c.Column));
        selected.insert({c.Row, static_cast<int>(c.Column)});
    }
    QString text;
    const auto line = [&](const QStringList& fields) { text += fields.join(u'\t') + u'\n'; };
    if (withHeaders) {
        QStringList fields;
        for (int c = left; c <= right; ++c) fields << ColumnHeading(static_cast<TColumn>(c));
        line(fields);
    }
    for (int r = top; r <= bottom; ++r) {
        QStringList fields;
        for (int c = left; c <= right; ++c)
            fields << (selected.count({r, c}) ? model_->CopyText(r, static_cast<TColumn>(c)) : QString());
        line(fields);
    }
    QGuiApplication::clipboard()->setText(text);
    SetStatus(Words("Скопировано ячеек: ") + QString::number(static_cast<int>(cells.size())) +
              (withHeaders ? Words(", с заголовками столбцов.") : Words(".")));
}

} // namespace dp
