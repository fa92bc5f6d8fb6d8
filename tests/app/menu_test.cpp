// The menu of every action: each with its key, grouped; opened by the right mouse button anywhere in
// the window (the log adds its own edit menu), by the Menu key, Shift+F10 and F10, and by the menu
// button, which leaves the designed window as it was; undo and redo named by their step; the list of
// keys.
#include "app/Main.h"
#include "controls/controls.h"
#include "tests/support/row_names.h"
#include "tests/support/started_window.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace dp::test {
namespace {

using dp::test::PrintTo;

// An entry of the menu as the user reads it: its text without the "&" of its letter, and its key.
struct TEntry {
    // Filled by Entries with the "&" already removed, so it can be compared with text written as
    // the user reads it.
    QString text;
    QString key;
    // The defaulted equality compares text and key together, so EXPECT_EQ on two vectors of
    // entries checks order, text and key at once.
    bool operator==(const TEntry&) const = default;
};

// Lets gtest print a differing entry as "text [key]" rather than as raw bytes.
void PrintTo(const TEntry& e, std::ostream* os) {
    *os << e.text.toStdString() << " [" << e.key.toStdString() << "]";
}

// Every "&" goes, so "&Файл" and "Файл" compare equal.
QString Plain(QString text) {
    return text.remove(u'&');
}

// The entries of a menu in order; a section is an entry whose key is "section".
std::vector<TEntry> Entries(const QMenu& menu) {
    std::vector<TEntry> out;
    for (QAction* a : menu.actions()) {
        // Separators with no text are dropped, so only named sections appear. A section's text is
        // kept as it stands, without going through Plain.
        if (a->isSeparator()) {
            if (!a->text().isEmpty()) out.push_back({a->text(), QStringLiteral("section")});
            continue;
        }
        // shortcut() gives only the primary key, so extra keys such as Ctrl+Y are not checked
        // here. PortableText names keys the same way on every platform, e.g. "Ctrl+Shift+Z".
        out.push_back({Plain(a->text()), a->shortcut().toString(QKeySequence::PortableText)});
    }
    return out;
}

class Menu : public StartedWindow<> {
protected:
    void SetUp() override {
        Start().show();
        form_->activateWindow();
        // The window must be active so that keys and popups reach it. An ASSERT in SetUp stops the
        // test before its body runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    }
    void TearDown() override {
        // Closes a menu left open by a failed assertion, so the next test does not start with a
        // popup up.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }

    // The menu that is open now, if any.
    static QMenu* OpenMenu() {
        // Pending events are handled first, so a menu asked for by an event just sent has popped
        // up. The cast gives null when no popup is open or the popup is not a QMenu.
        QApplication::processEvents();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    static void CloseMenu() {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        QApplication::processEvents();
    }
    // Compares plain text, so an entry matches whatever letter it is picked by.
    static bool HasEntry(const QMenu& menu, const QString& text) {
        for (QAction* a : menu.actions())
            if (Plain(a->text()) == text) return true;
        return false;
    }
};

TEST_F(Menu, ListsEveryActionWithItsKeyInGroups) {
    const std::vector<TEntry> expected = {
        {"Файл", "section"},
        {"Новая цепочка", "Ctrl+N"},
        {"Открыть цепочку…", "Ctrl+O"},
        {"Сохранить цепочку как…", "Ctrl+Alt+S"},
        {"Недавние цепочки", ""},
        {"Правка", "section"},
        {"Отменить", "Ctrl+Z"},
        {"Повторить", "Ctrl+Shift+Z"},
        {"Цепочка", "section"},
        {"Добавить регенератор", "+"},
        {"Удалить последний регенератор", "-"},
        {"Таблица цепочки", "Ctrl+T"},
        {"План питания…", "Ctrl+L"},
        {"Перейти к регенератору…", "Ctrl+G"},
        {"Наименьшее напряжение ДП", "Ctrl+M"},
        {"Вывод", "section"},
        {"Скриншот", "Ctrl+S"},
        {"Скриншот с выбором имени…", "Ctrl+Shift+S"},
        {"Экспорт таблицы в CSV…", "Ctrl+E"},
        {"Отчет в PDF…", "Ctrl+R"},
        {"Просмотр отчета…", "Ctrl+Shift+P"},
        {"Печать…", "Ctrl+P"},
        {"Справка", "section"},
        {"Клавиши", "Ctrl+F1"},
        {"О программе", "F1"},
    };
    // Reads the form's menu object directly, without opening it.
    EXPECT_EQ(Entries(*form_->ActionMenu()), expected);
    // Each letter picks one entry of the open menu.
    std::vector<QChar> letters;
    for (QAction* a : form_->ActionMenu()->actions()) {
        const qsizetype amp = a->text().indexOf(u'&');
        // Separators and entries with no letter are skipped.
        if (a->isSeparator() || amp < 0) continue;
        // Lower case, so "Ф" and "ф" count as the same letter.
        const QChar letter = a->text().at(amp + 1).toLower();
        EXPECT_EQ(std::count(letters.begin(), letters.end(), letter), 0)
            << "the letter of " << a->text().toStdString() << " is taken";
        letters.push_back(letter);
    }
}

TEST_F(Menu, UndoAndRedoNameTheirStepAndAreOffWithoutOne) {
    TForm1& f = *form_;
    QAction* undo = f.ActionNamed(QStringLiteral("Отменить"));
    QAction* redo = f.ActionNamed(QStringLiteral("Повторить"));
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    // A freshly started window has no steps, so both start disabled.
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    for (int i = 0; i < 3; ++i) User().Click(QStringLiteral("Добавить регенератор"));
    // Three additions and then the value of R3, so the value is the newest step.
    User().Enter(TTestUser::Of(3, "мощность регенератора, Вт"), {QStringLiteral("7,5")});
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(Plain(undo->text()), QStringLiteral("Отменить: Мощность R3"));
    undo->trigger();
    // Undoing the value restores R3's power to 5.5, the value it had before it was entered. The
    // newest remaining step is then the last addition.
    EXPECT_EQ(f.State.Regs[3].RL_P, 5.5);
    EXPECT_EQ(Plain(undo->text()), QStringLiteral("Отменить: Добавление регенератора"));
    EXPECT_EQ(Plain(redo->text()), QStringLiteral("Повторить: Мощность R3"));
    redo->trigger();
    EXPECT_EQ(f.State.Regs[3].RL_P, 7.5);
    // After redoing the only undone step there is nothing left to redo, so redo is disabled and
    // its text is bare.
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_EQ(Plain(redo->text()), QStringLiteral("Повторить"));
}

// ---- Where the menu opens ----

struct TPlaceRow {
    const char* name;
    const char* control; // as a screen reader names it; none: the schematic where it is empty
};

// Each row becomes one test instance, named after its name field through RowNames.
const TPlaceRow kPlaces[] = {
    {"SupplyVoltage", "Напряжение ДП, В"},
    {"EmptySchematic", nullptr},
    {"RadioButton", "150 Вт"},
    {"OptionBox", "Дроссель ДП, Ом"},
    {"PrintButton", "Напечатать окно"},
    {"AddButton", "Добавить регенератор"},
    {"Notice", "Регенераторы"},
    {"StatusBar", "Строка состояния"},
    {"RegeneratorPower", "R1: мощность регенератора, Вт"},
};

class MenuPlace : public Menu, public ::testing::WithParamInterface<TPlaceRow> {};

TEST_P(MenuPlace, TheRightButtonOpensTheMenuThere) {
    // A named control is right-clicked through the test user. For a null control, a context-menu
    // event is sent straight to point (2,2) of the schematic's content.
    if (GetParam().control != nullptr) {
        User().RightClick(QString::fromUtf8(GetParam().control));
    } else {
        // The schematic's empty content has no name of its own.
        QWidget* content = form_->PanelSch->Content();
        const QPoint at(2, 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, content->mapToGlobal(at));
        QApplication::sendEvent(content, &event);
    }
    QMenu* menu = OpenMenu();
    // The same menu object opens from every place.
    ASSERT_EQ(menu, form_->ActionMenu());
    CloseMenu();
    // The right button must not also start editing the value under it.
    EXPECT_TRUE(dialogs_->Inputs().empty()) << "the right button opens no value's dialog";
}

INSTANTIATE_TEST_SUITE_P(Places, MenuPlace, ::testing::ValuesIn(kPlaces), RowNames());

struct TKeyRow {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

const TKeyRow kMenuKeys[] = {{"MenuKey", Qt::Key_Menu, Qt::NoModifier},
                             {"ShiftF10", Qt::Key_F10, Qt::ShiftModifier},
                             {"F10", Qt::Key_F10, Qt::NoModifier}};

class MenuKey : public Menu, public ::testing::WithParamInterface<TKeyRow> {};

TEST_P(MenuKey, OpensTheMenuAtTheFocusAndInTheLogBelowItsEditMenu) {
    TForm1& f = *form_;
    const QString supplyName = QStringLiteral("Напряжение ДП, В");
    User().Press(supplyName, GetParam().key, GetParam().modifiers);
    QMenu* menu = OpenMenu();
    ASSERT_EQ(menu, f.ActionMenu());
    const QWidget& supply = User().Control(supplyName);
    // The menu opens at the bottom-left corner of the focused control, that is, just below it.
    EXPECT_EQ(menu->pos(), supply.mapToGlobal(QPoint(0, supply.height())));
    CloseMenu();
    EXPECT_EQ(QApplication::focusWidget(), &supply) << "the focus stays where it was";

    f.MemoLog->setFocus();
    // The focus is now the log, so the key goes to it.
    QTest::keyClick(QApplication::focusWidget(), GetParam().key, GetParam().modifiers);
    QMenu* log = OpenMenu();
    ASSERT_NE(log, nullptr);
    // The log's menu is a different object, yet it holds both its own entry and entries of the
    // action menu.
    EXPECT_NE(log, f.ActionMenu());
    EXPECT_TRUE(HasEntry(*log, QStringLiteral("Журнал")));
    EXPECT_TRUE(HasEntry(*log, QStringLiteral("Открыть цепочку…")));
    bool hasCopy = false;
    // Its entries carry their keys in their text.
    for (QAction* a : log->actions())
        hasCopy = hasCopy ||
                  a->text().endsWith(QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText));
    EXPECT_TRUE(hasCopy) << "the log's own edit menu comes first";
    CloseMenu();
    // The newline count stays at one less than the number of log entries, so the key added no text
    // to the log.
    EXPECT_EQ(static_cast<size_t>(f.MemoLog->toPlainText().count(u'\n')), f.ShownResults()->Log.size() - 1)
        << "no key typed into the log";
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuKey, ::testing::ValuesIn(kMenuKeys), RowNames());

TEST_F(Menu, TheMenuButtonOpensItAboveItselfWithoutMovingTheDesignedWindow) {
    TForm1& f = *form_;
    QToolButton* button = f.MenuButton;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->parentWidget(), f.StatBar);
    EXPECT_TRUE(button->isVisible());
    // With no focus, clicking the button leaves the focus on the control that had it.
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(button->accessibleName().isEmpty());
    // At the right end of the status bar, within its band, clear of its two designed panels.
    const QRect at = button->geometry();
    EXPECT_TRUE(f.StatBar->rect().contains(at));
    // The button lies in the right half of the status bar.
    EXPECT_GT(at.left(), f.StatBar->width() / 2);
    for (QLabel* panel : f.StatBar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(panel->geometry().intersects(at));
    // The status bar keeps its designed 19-pixel, full-width band at the window's foot, so the
    // button made it no taller.
    EXPECT_EQ(f.StatBar->geometry(), QRect(0, f.height() - 19, f.width(), 19));

    // With room above the button (the window at the foot of the screen), the menu opens there.
    const QRect screen = f.screen()->availableGeometry();
    // Puts the frame's bottom on the screen's bottom: with bottom 1079 and a frame height of 600,
    // y is 480.
    f.move(f.x(), screen.bottom() + 1 - f.frameGeometry().height());
    // The test only holds if the whole menu fits between the screen's top and the button.
    ASSERT_GE(button->mapToGlobal(QPoint(0, 0)).y() - screen.top(), f.ActionMenu()->sizeHint().height());
    QTest::mouseClick(button, Qt::LeftButton);
    QMenu* menu = OpenMenu();
    ASSERT_EQ(menu, f.ActionMenu());
    // The menu's bottom is at or above the button's top edge.
    EXPECT_LE(menu->geometry().bottom(), button->mapToGlobal(QPoint(0, 0)).y());
}

// ---- The actions ----

TEST_F(Menu, EachEntryDoesWhatItsKeyDoes) {
    TForm1& f = *form_;
    f.ActionNamed(QStringLiteral("Добавить регенератор"))->trigger();
    // The window starts with one regenerator, so adding one gives 2 and removing it gives 1 again.
    EXPECT_EQ(f.State.NumRegs, 2);
    f.ActionNamed(QStringLiteral("Удалить последний регенератор"))->trigger();
    EXPECT_EQ(f.State.NumRegs, 1);
    // The answer is set before the trigger, so the open dialog is cancelled as soon as it is asked
    // for. Each request is still counted.
    dialogs_->CancelFileToOpen();
    f.ActionNamed(QStringLiteral("Открыть цепочку…"))->trigger();
    EXPECT_EQ(dialogs_->OpenRequests().size(), 1u);
    dialogs_->CancelFileToOpen();
    // The key must reach the same action as the menu entry, making a second request.
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(dialogs_->OpenRequests().size(), 2u);
    dialogs_->CancelFileToSave();
    QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(dialogs_->SaveAsRequests().size(), 1u);
    // The printer setup is answered with "no", so nothing prints, but the setup is counted once.
    dialogs_->AnswerPrinterSetup(false);
    f.ActionNamed(QStringLiteral("Печать…"))->trigger();
    EXPECT_EQ(dialogs_->PrinterSetups(), 1);
    dialogs_->ExpectShowModal();
    f.ActionNamed(QStringLiteral("О программе"))->trigger();
    EXPECT_EQ(dialogs_->ShownModally().size(), 1u);
}

TEST_F(Menu, TheListOfKeysShowsEveryActionWithAllItsKeys) {
    TForm1& f = *form_;
    std::vector<std::pair<QString, QString>> rows;
    // The callback runs while the dialog is shown, so the rows are read before it closes.
    dialogs_->ExpectShowModal([&](QDialog& window) {
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Клавиши"));
        auto* list = window.findChild<QTreeWidget*>(QStringLiteral("KeyList"));
        ASSERT_NE(list, nullptr);
        // The iterator visits every item, children included, in order. Heading rows have an empty
        // second column.
        for (QTreeWidgetItemIterator it(list); *it != nullptr; ++it)
            rows.emplace_back((*it)->text(0), (*it)->text(1));
        EXPECT_EQ(window.focusWidget(), list) << "the keys are read with the arrows at once";
    });
    QTest::keyClick(&f, Qt::Key_F1, Qt::ControlModifier);
    ASSERT_EQ(dialogs_->ShownModally().size(), 1u);
    const auto has = [&](const char* what, const char* keys) {
        return std::find(rows.begin(), rows.end(),
                         std::pair{QString::fromUtf8(what), QString::fromUtf8(keys)}) != rows.end();
    };
    EXPECT_TRUE(has("Открыть цепочку…", "Ctrl+O"));
    // All keys of one action are joined with ", ".
    EXPECT_TRUE(has("Повторить", "Ctrl+Shift+Z, Ctrl+Y"));
    EXPECT_TRUE(has("Добавить регенератор", "+, Ctrl++, Ctrl+="));
    EXPECT_TRUE(has("О программе", "F1"));
    EXPECT_TRUE(has("Изменить значение схемы, на котором стоит фокус", "Enter, Пробел, F2"));
    // The Menu key's name is the platform's own, so it is computed rather than written out.
    const QString menuKeys = QKeySequence(Qt::Key_Menu).toString(QKeySequence::NativeText);
    EXPECT_TRUE(has("Открыть меню всех действий",
                    (menuKeys + QStringLiteral(", Shift+F10, F10")).toUtf8().constData()));
    // The chain table's own keys, after its heading.
    const auto table =
        std::find(rows.begin(), rows.end(), std::pair{QStringLiteral("Таблица цепочки"), QString()});
    ASSERT_NE(table, rows.end());
    EXPECT_NE(std::find(table, rows.end(),
                        std::pair{QStringLiteral("Добавить регенератор ниже"), QStringLiteral("Ins")}),
              rows.end());
    EXPECT_NE(std::find(table, rows.end(),
                        std::pair{QStringLiteral("Удалить выделенные регенераторы"), QStringLiteral("Del")}),
              rows.end());
    // Every entry of the menu that has a key is listed.
    for (QAction* a : f.ActionMenu()->actions()) {
        if (a->isSeparator() || a->shortcut().isEmpty()) continue;
        // Cuts the text at the first ":", so an undo or redo entry named by its step, such as
        // "Отменить: Мощность R3", is looked up as "Отменить".
        const QString text = Plain(a->text()).section(u':', 0, 0);
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.first == text; }))
            << text.toStdString();
    }
}

} // namespace
} // namespace dp::test
