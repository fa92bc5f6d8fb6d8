// Handlers of the schematic: "+" and "-", and the clicks on the bold values. Each changes the table
// or U_RP, records the change as one step that can be undone, and then recalculates everything.
#include "app/Main.h"

#include "schematic/editing.h"
#include "schematic/groups.h"
#include "util/math_errors.h"

void TForm1::ButADDClick(QObject*) {
    // The new regenerator starts as a copy of the last one's inputs. Checked indexes: a slip in the bound
    // is an error, never a write past the table into the window.
    if (State.NumRegs > 0 && State.NumRegs < dp::MaxRegs)
        dp::CopyRegeneratorInputs(State.Regs.at(State.NumRegs), State.Regs.at(State.NumRegs + 1u));
    AddRegeneratorGroup();
    CommitEdit(QString::fromUtf8("Добавление регенератора"));
}

void TForm1::ButDelClick(QObject*) {
    DeleteRegeneratorGroup();
    CommitEdit(QString::fromUtf8("Удаление регенератора"));
}

// An arithmetic error (a zero diameter, a value the chain cannot be computed with) leaves the handler
// and reaches the error box through the controls' event guard.
void TForm1::LabRClick(QObject* Sender) {
    const dp::TEditTarget target = dp::FindEditTarget(State, Sender);
    const QString reg = QStringLiteral(" R") + QString::number(target.Index);
    switch (target.Field) {
    case dp::TEditField::None:
        return; // no regenerator in use owns the control: nothing to edit, nothing to recalculate
    case dp::TEditField::Resistance:
        dp::EditResistance(State, target.Index);
        CommitEdit(QString::fromUtf8("Сопротивление участка") + reg);
        break;
    case dp::TEditField::Power:
        dp::EditPower(State, target.Index);
        CommitEdit(QString::fromUtf8("Мощность") + reg);
        break;
    case dp::TEditField::LengthDiameter: {
        const QString text = QString::fromUtf8("Длина и диаметр участка") + reg;
        try {
            dp::EditLengthDiameter(State, target.Index);
        } catch (const dp::EMathError&) {
            // The length and diameter stay stored without a resistance: a step that is not calculated.
            RecordUncalculatedEdit(text);
            throw;
        }
        CommitEdit(text);
        break;
    }
    }
}

void TForm1::LabRP_UClick(QObject*) {
    dp::EditSupplyVoltage(State);
    CommitEdit(QString::fromUtf8("Напряжение ДП"));
}
