#pragma once
// A user of the program's windows for the tests: controls are found as a screen reader finds them, by
// their accessible names and descriptions ("Добавить регенератор", "R3: мощность регенератора, Вт",
// "150 Вт"), and acted on as the mouse and the keyboard act, so a test says what the user does rather
// than which field of the window it reaches into. The user starts at the main window; At() gives the
// same user at another window of the program (the chain table, the plan window). RandomEdit is one action of
// a user who edits without rest: the drivers that edit at random (undo over a seeded run, the kills during
// edits) share it.
#include "app/Main.h"
#include "tests/support/mouse.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QString>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <vector>

namespace dp::test {

class TTestUser {
public:
    // answer queues the text the next input dialog is answered with (a null QString: cancelled).
    TTestUser(TForm1& window, std::function<void(const QString&)> answer)
        : form_(window), window_(&window), answer_(std::move(answer)) {}

    // The same user at another window of the program.
    TTestUser At(QWidget& window) const {
        TTestUser user(*this);
        user.window_ = &window;
        return user;
    }

    // The window of the program that the user looks at now, found by its name (a window the main
    // window owns: "Таблица цепочки", "План питания"); none when none such is shown.
    QWidget* Window(const QString& name) const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->accessibleName() == name) return w;
        return nullptr;
    }

    // The control of this window itself (not of a window it owns) named or described so, that a user
    // could see; a button also by its text. Throws when there is none, naming it: a test that cannot
    // find a control has found a fault of the window.
    QWidget& Control(const QString& name) const {
        for (QWidget* w : window_->findChildren<QWidget*>()) {
            if (w->window() != window_ || !w->isVisibleTo(window_)) continue;
            if (w->accessibleName() == name || w->accessibleDescription() == name) return *w;
            if (const auto* b = qobject_cast<QAbstractButton*>(w);
                b != nullptr && w->accessibleName().isEmpty() && QString(b->text()).remove(u'&') == name)
                return *w;
        }
        throw std::runtime_error("no control named \"" + name.toStdString() + '"');
    }

    // A left click in the middle of the control.
    void Click(const QString& name) const { ClickInMiddle(&Control(name)); }

    // A right click in the middle of the control, with the context menu event the window system sends
    // after it: to the control under the mouse, passed up while not taken.
    void RightClick(const QString& name) const {
        QWidget* w = &Control(name);
        const QPointF middle = Middle(w);
        SendMouse(w, QEvent::MouseButtonPress, Qt::RightButton, middle);
        SendMouse(w, QEvent::MouseButtonRelease, Qt::RightButton, middle);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, middle.toPoint(), w->mapToGlobal(middle.toPoint()));
        QApplication::sendEvent(w, &menu);
    }

    // A key pressed in the window, brought to the front first as a click on it would: the key goes to
    // the control that has the focus there (the window itself when none has), and a key of an action
    // of the window runs it.
    void Key(QKeyCombination key) const {
        window_->raise();
        window_->activateWindow();
        // A window the active one belongs to counts as active too: wait for this one itself.
        if (!QTest::qWaitFor([this] { return QApplication::activeWindow() == window_; }))
            throw std::runtime_error("the window does not come to the front");
        QWidget* focus = window_->focusWidget();
        QTest::keyClick(focus != nullptr ? focus : window_, key.key(), key.keyboardModifiers());
    }

    // The control reached by Tab (the focus as Tab gives it), then a key pressed there.
    void Press(const QString& name, Qt::Key key, Qt::KeyboardModifiers keys = Qt::NoModifier) const {
        QWidget* w = &Control(name);
        w->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w, key, keys);
    }

    // The text the control shows, as a screen reader reads it (a label's lines joined by line breaks);
    // a button's own text, without the mark of its letter; a label named for what it tells (the state
    // of a search), the text it shows.
    QString Text(const QString& name) const {
        QWidget* w = &Control(name);
        if (const auto* b = qobject_cast<QAbstractButton*>(w)) return QString(b->text()).remove(u'&');
        if (const auto* l = qobject_cast<QLabel*>(w);
            l != nullptr && !l->accessibleName().isEmpty() && !l->text().isEmpty())
            return l->text(); // named for what it tells: the user reads what it shows
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return a != nullptr ? a->text(QAccessible::Name) : QString();
    }

    // A click on a value of the schematic that opens its dialogs, each answered in turn.
    void Enter(const QString& name, const std::vector<QString>& answers) const {
        for (const QString& a : answers) answer_(a);
        Click(name);
    }

    // The name of regenerator n's value (1..): "R3: мощность регенератора, Вт".
    static QString Of(int n, const char* quantity) {
        return QStringLiteral("R") + QString::number(n) + QStringLiteral(": ") + QString::fromUtf8(quantity);
    }

    struct TRandomOptions {
        bool WrongAnswers = false; // answers cancelled or not a number now and then
        bool UndoRedo = false;     // undo and redo among the actions
    };

    // One random action: "+", "-", a value typed into one of the dialogs of a regenerator's value or
    // of the supply voltage, another rating or choke; with the options, undo and redo, and answers the
    // window must refuse.
    void RandomEdit(std::mt19937_64& random, TRandomOptions options) const {
        const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint64_t>(n)); };
        const auto number = [&](int lo, int hi) { return QString::number(lo + pick(hi - lo + 1)); };
        const auto maybeWrong = [&](const QString& text) {
            if (options.WrongAnswers) {
                switch (pick(8)) {
                case 0:
                    return QString(); // cancelled
                case 1:
                    return QStringLiteral("abc");
                default:
                    break;
                }
            }
            return text;
        };
        const int n = 1 + pick(form_.State.NumRegs);
        switch (pick(options.UndoRedo ? 10 : 8)) {
        case 0:
            Click(QStringLiteral("Добавить регенератор"));
            break;
        case 1:
            Click(QStringLiteral("Удалить регенератор"));
            break;
        case 2:
            Enter(Of(n, "сопротивление участка, Ом"), {maybeWrong(number(0, 3000))});
            break;
        case 3:
            Enter(Of(n, "мощность регенератора, Вт"),
                  {maybeWrong(number(1, 30) + (pick(2) ? u',' : u'.') + number(0, 9))});
            break;
        case 4:
            Enter(Of(n, "длина линии, км, и диаметр жилы, мм"),
                  {maybeWrong(number(1, 40)), maybeWrong(QStringLiteral("0,") + number(5, 14))});
            break;
        case 5:
            Enter(QStringLiteral("Напряжение ДП, В"), {maybeWrong(number(100, 3000))});
            break;
        case 6:
            Click(pick(2) ? QStringLiteral("75 Вт") : QStringLiteral("150 Вт"));
            break;
        case 7:
            Click(pick(2) ? QStringLiteral("24 РЛ") : QStringLiteral("16 SM"));
            break;
        case 8:
            form_.EditUndo(&form_);
            break;
        default:
            form_.EditRedo(&form_);
            break;
        }
    }

private:
    TForm1& form_;
    QWidget* window_;
    std::function<void(const QString&)> answer_;
};

} // namespace dp::test
