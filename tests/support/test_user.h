#pragma once
// A user of the main window for the tests: controls are found as a screen reader finds them, by
// their accessible names and descriptions ("Добавить регенератор", "R3: мощность регенератора, Вт",
// "150 Вт"), and acted on as the mouse acts, so a test says what the user does rather than which field
// of the window it reaches into. RandomEdit is one action of a user who edits without rest: the
// drivers that edit at random (undo over a seeded run, the kills during edits) share it.
#include "app/Main.h"
#include "tests/support/mouse.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QContextMenuEvent>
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
        : window_(window), answer_(std::move(answer)) {}

    // The control of the main window itself (not of a window it owns) named or described so, that a
    // user could see; a button also by its text. Throws when there is none, naming it: a test that
    // cannot find a control has found a fault of the window.
    QWidget& Control(const QString& name) const {
        for (QWidget* w : window_.findChildren<QWidget*>()) {
            if (w->window() != &window_ || !w->isVisibleTo(&window_)) continue;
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

    // The control reached by Tab (the focus as Tab gives it), then a key pressed there.
    void Press(const QString& name, Qt::Key key, Qt::KeyboardModifiers keys = Qt::NoModifier) const {
        QWidget* w = &Control(name);
        w->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w, key, keys);
    }

    // The text the control shows, as a screen reader reads it (a label's lines joined by line breaks);
    // a button's own text, without the mark of its letter.
    QString Text(const QString& name) const {
        QWidget* w = &Control(name);
        if (const auto* b = qobject_cast<QAbstractButton*>(w)) return QString(b->text()).remove(u'&');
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
        const int n = 1 + pick(window_.State.NumRegs);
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
            window_.EditUndo(&window_);
            break;
        default:
            window_.EditRedo(&window_);
            break;
        }
    }

private:
    TForm1& window_;
    std::function<void(const QString&)> answer_;
};

} // namespace dp::test
