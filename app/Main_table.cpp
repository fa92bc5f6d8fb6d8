// The chain table window beside the schematic, and finding a place: Ctrl+T shows the table, Ctrl+G goes
// to a regenerator in both windows, Home and End reach the first and last value of the schematic. The
// table reads the inputs and the results shown through its link and changes the inputs only through
// ChangeInputs; every painting of the results refreshes it, and a value focused on the schematic
// selects its row. It opens beside the main window, neither covering the other where the screen has
// room, and the actions of this window work in it with their keys (Main_access.cpp).
#include "app/Main.h"

#include "controls/controls.h"
#include "controls/dialogs.h"
#include "controls/event_guard.h"
#include "controls/window_frame.h"
#include "schematic/editing.h"
#include "schematic/groups.h"
#include "table/chain_table_window.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QUndoStack>

void TForm1::CreateNavigationKeys() {
    // Keys of the window, as the action keys; the log keeps Home and End for its own lines.
    const std::pair<QKeyCombination, void (TForm1::*)(QObject*)> keys[] = {
        {Qt::Key_Home, &TForm1::FocusFirstValue},
        {Qt::Key_End, &TForm1::FocusLastValue},
    };
    for (const auto& [key, handler] : keys) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this, handler] { dp::RunGuarded([&] { (this->*handler)(this); }); });
    }
}

void TForm1::ChainTableKey(QObject*) {
    if (chainTable_ == nullptr) {
        dp::TChainTableLink link{
            .Inputs = [this] { return Inputs(); },
            .ShownResults = [this] { return ShownResults(); },
            .ResultsCurrent = [this] { return shownFor_ && *shownFor_ == Inputs(); },
            .ChangeInputs = [this](const dp::TChainInputs& after,
                                   const QString& text) { ChangeInputs(after, text); },
            .ShowRegenerator = [this](int n) { ScrollToGroup(n); },
            .StoreInputs =
                [this](const dp::TChainInputs& after, const QString& text) {
                    ApplyInputs(after);
                    RecordUncalculatedEdit(text);
                },
            .Undo = [this] { EditUndo(this); },
            .Redo = [this] { EditRedo(this); },
            .SetLowestSupply = [this] { RunFromTable(&TForm1::LowestSupplyClick, this); },
            .PlanLine = [this](const dp::TLine& line, const QString& name) { ShowPlan(line, name, {}); },
        };
        chainTable_ = new dp::TChainTableWindow(std::move(link), this);
        ShareActionsWithTable();
        if (const QAction* lowest = ActionNamed(QStringLiteral("Наименьшее напряжение ДП")))
            chainTable_->LowestSupplyButton().setToolTip(
                QStringLiteral("Напряжение ДП — наименьшее, при котором цепочка питается (") +
                lowest->shortcut().toString(QKeySequence::NativeText) + u')');
        // Beside the schematic, neither covering the other where the screen has room for both (the
        // main window moves along as little as that needs), and never partly off the screen.
        dp::PlaceSideBySide(*chainTable_, *this, chainTable_->LeastWidth(), [this](QPoint outer) {
            SetLeft(outer.x());
            SetTop(outer.y());
        });
        connect(this, &TForm1::ResultsPainted, chainTable_, &dp::TChainTableWindow::ResultsPainted);
        // A step stored without a calculation changes the inputs and paints nothing.
        connect(undoStack_, &QUndoStack::indexChanged, chainTable_, &dp::TChainTableWindow::InputsChanged);
        connect(qApp, &QApplication::focusChanged, chainTable_, [this](QWidget*, QWidget* now) {
            if (now == nullptr || now->window() != this) return;
            if (const int n = FocusedGroup(); n > 0) chainTable_->SelectRegenerator(n);
        });
    }
    chainTable_->show();
    chainTable_->raise();
    chainTable_->activateWindow();
}

void TForm1::GoToRegeneratorKey(QObject*) {
    const int count = State.NumRegs;
    if (count < 1) return;
    const int focused = FocusedGroup();
    const std::optional<int> n = dp::Dialogs().InputNumber(this, QString::fromUtf8("Переход к регенератору"),
                                                           QString::fromUtf8("Номер регенератора (от 1 до ") +
                                                               QString::number(count) + QStringLiteral("):"),
                                                           focused > 0 ? focused : 1, 1, count);
    if (!n || *n < 1 || *n > State.NumRegs) return;
    ScrollToGroup(*n);
    // The focus on its resistance selects its row in the table.
    State.Regs[static_cast<size_t>(*n)].LabR->setFocus(Qt::ShortcutFocusReason);
}

void TForm1::FocusFirstValue(QObject*) {
    LabRP_U->setFocus(Qt::ShortcutFocusReason);
    PanelSch->ensureWidgetVisible(LabRP_U);
}

void TForm1::FocusLastValue(QObject*) {
    if (State.NumRegs < 1) return;
    TLabel* last = State.Regs[State.NumRegs].LabRL_P;
    last->setFocus(Qt::ShortcutFocusReason);
    PanelSch->ensureWidgetVisible(last);
}

void TForm1::ScrollToGroup(int n) {
    if (n < 1 || n > State.NumRegs) return;
    // The group's band along the wires, from its origin to the next one's, and the height of both wires.
    const int left = LineRP->x() + dp::kRegeneratorPitch * (n - 1);
    const int top = LineA->y();
    const int bottom = LineB->y() + LineB->height();
    PanelSch->ensureVisible(left + dp::kRegeneratorPitch / 2, (top + bottom) / 2, dp::kRegeneratorPitch,
                            (bottom - top) / 2 + 24);
}

int TForm1::FocusedGroup() const {
    return dp::FindEditTarget(State, QApplication::focusWidget()).Index;
}
