// Edits of the whole chain from the menu: a new chain, and the supply voltage set to the lowest that
// feeds the chain. Each is one step of the undo stack through ChangeInputs.
#include "app/Main.h"

#include "calc/chain_inputs.h"
#include "calc/design.h"
#include "calc/verdict_words.h"
#include "controls/dialogs.h"

#include <memory>

void TForm1::NewChainClick(QObject*) {
    // The new chain is no file's: the caption is the designed one again (UpdateCaption follows the step).
    chainFile_.clear();
    ChangeInputs(dp::NewChainInputs(), QStringLiteral("Новая цепочка"));
    UpdateCaption();
    SayDone(QStringLiteral("Новая цепочка: один регенератор, начальные значения."));
}

void TForm1::LowestSupplyClick(QObject*) {
    const dp::TChainInputs before = Inputs();
    const std::unique_ptr<dp::TCalcState> state = dp::ChainState(before);
    dp::TDesignAnswers answers;
    answers.Voltages = dp::FindFeedingVoltages(*state, before.Choke, before.Is75W);
    const dp::TFeedingVoltages& found = answers.Voltages;
    if (found.Outcome != dp::TFeedingVoltages::TLowest::Found) {
        // The feeding voltages' answer says why: its paragraph comes first among the answers' words.
        const std::string why = dp::DesignAnswerLines(answers, before.U_RP).front();
        dp::ShowMessage(QStringLiteral("Напряжение ДП не изменено.\r") + QString::fromStdString(why),
                        dp::TMsgIcon::Warning);
        return;
    }
    const QString volts = QString::number(found.Lowest) + QStringLiteral(" В");
    if (found.Lowest == before.U_RP) {
        SayDone(QStringLiteral("Напряжение ДП ") + volts +
                QStringLiteral(" уже наименьшее, при котором цепочка питается."));
        return;
    }
    dp::TChainInputs after = before;
    after.U_RP = found.Lowest;
    ChangeInputs(after, QStringLiteral("Наименьшее напряжение ДП"));
    SayDone(QStringLiteral("Напряжение ДП: ") + volts +
            QStringLiteral(" — наименьшее, при котором цепочка питается."));
}
