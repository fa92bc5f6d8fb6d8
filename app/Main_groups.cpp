// The regenerator groups of the window: appending and removing one at the end of the chain, with its
// place in the tab order, its names for screen readers and the focus of the group that goes.
#include "app/Main.h"

#include "controls/controls.h"
#include "schematic/groups.h"

#include <QApplication>

void TForm1::AddRegeneratorGroup() {
    const int before = State.NumRegs;
    dp::AddRegenerator(Schematic, State);
    if (State.NumRegs == before) return; // the chain is full
    DescribeGroup(State.NumRegs);
    PlaceGroupInTabOrder(State.NumRegs);
}

void TForm1::DeleteRegeneratorGroup() {
    const int n = State.NumRegs;
    if (n <= 1) return;
    // The focus on a value of the group that goes moves to the same value of the one before it.
    const dp::TRegenerator& last = State.Regs[static_cast<size_t>(n)];
    const dp::TRegenerator& kept = State.Regs[static_cast<size_t>(n - 1)];
    QWidget* focus = QApplication::focusWidget();
    QWidget* next = focus == last.LabR      ? kept.LabR
                    : focus == last.LabR_L  ? kept.LabR_L
                    : focus == last.LabRL_P ? kept.LabRL_P
                                            : nullptr;
    dp::DeleteRegenerator(Schematic, State);
    // Its labels are gone with it: a group appended later shows nothing of theirs.
    if (shown_ && shown_->Regs.size() > State.NumRegs) shown_->Regs.resize(State.NumRegs);
    if (next != nullptr) next->setFocus(Qt::TabFocusReason);
}
