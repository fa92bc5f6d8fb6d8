/*
 * One undo step: holds the window's inputs before and after a change, and shows one or the other.
 */
#include "app/input_steps.h"

#include "app/Main.h"

namespace dp {

TInputsStep::TInputsStep(TForm1& form, TChainInputs before, TChainInputs after, const QString& text,
                         bool applied)
    : form_(form), before_(std::move(before)), after_(std::move(after)), skipRedo_(applied) {
    setText(text);
}

void TInputsStep::undo() {
    form_.ShowInputs(before_);
}

void TInputsStep::redo() {
    // A step made as applied skips only its first redo, which the push runs.
    if (skipRedo_) {
        skipRedo_ = false;
        return;
    }
    form_.ShowInputs(after_);
}

} // namespace dp
