#pragma once
// Undo and redo of the inputs. Every change of an input is one step on the window's undo stack: what
// the inputs were before and after it. Undoing a step applies the inputs before it, bit for bit, and
// recalculates; redoing applies those after it.
#include "calc/chain_inputs.h"

#include <QUndoCommand>

class TForm1;

namespace dp {

class TInputsStep : public QUndoCommand {
public:
    // A step whose after is already in the window (applied and calculated, or left uncalculated by a
    // fault): the first redo, which pushing it runs, does nothing.
    TInputsStep(TForm1& form, TChainInputs before, TChainInputs after, const QString& text, bool applied);

    void undo() override;
    void redo() override;

    const TChainInputs& Before() const { return before_; }
    const TChainInputs& After() const { return after_; }

private:
    TForm1& form_;
    TChainInputs before_;
    TChainInputs after_;
    bool skipRedo_;
};

} // namespace dp
