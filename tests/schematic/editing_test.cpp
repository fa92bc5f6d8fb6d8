// Editing by clicks: the bold values of a group and the supply voltage, the dialogs they ask through,
// what the typed text does to the table, and the errors that reach the error box.
#include "tests/schematic/schematic_fixture.h"

#include "calc/solver.h"
#include "schematic/uClonesNew.h"
#include "tests/support/row_names.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using dp::test::PrintTo;

using dp::test::SchematicWindow;

// Selects what the test clicks: one of the three bold values of regenerator 2, or the supply
// voltage, which belongs to no regenerator and so gets a name without a number in Named.
enum class ClickOn { Resistance, Power, Length, Supply };

// One input dialog as the fake dialog service records it; prefill is the stored value as the
// dialog shows it, with the comma as decimal mark unless the separator is changed.
struct Dialog {
    const char* caption;
    const char* prompt;
    const char* prefill;
};

// One row of the parameterised edit test: what is clicked and answered, the dialogs expected, and
// the table and label state regenerator 2 must end in.
struct EditCase {
    const char* name;
    ClickOn click;
    bool startComputed; // regenerator 2 starts with its resistance computed from 10 km and 1.2 mm
    // One answer per dialog asked, consumed in order; a length click asks twice (length, then
    // diameter), so those rows carry two answers.
    std::vector<std::optional<const char*>> answers; // nullopt: Cancel
    std::vector<Dialog> dialogs;                     // what the user is asked, in order
    // The fields from here to uRP are the expected values after the edit, compared exactly; rows
    // with rejected text expect the defaults 256 Ohm, typed, 10 km, 1.2 mm, 5.5 W and a supply of
    // 310.
    int32_t rr;
    bool rrEnt;
    double length;
    double diameter;
    double power;
    int32_t uRP;
    const char* lengthText; // what regenerator 2 shows of its length after the calculation
    const char* powerText;  // what regenerator 2 shows of its power after the calculation
};

// The resistance dialog prefills with the stored value: 256 by default, 159 once MakeComputed has
// derived it from 10 km and 1.2 mm.
constexpr Dialog kResistance{"Ввод сопротивления участка", "Ом", "256"};
constexpr Dialog kResistanceComputed{"Ввод сопротивления участка", "Ом", "159"};
constexpr Dialog kPower{"Ввод мощности регенератора", "Вт", "5,5"};
constexpr Dialog kLength{"Ввод длину линии", "км", "10"};
constexpr Dialog kDiameter{"Ввод диаметра жилы", "мм", "1,2"};
constexpr Dialog kSupply{"Ввод напряжения ДП", "В", "310"};
// The length label shows kTyped while the resistance is typed (RR_ENT true) and the "length km
// diameter mm" text once it is computed.
constexpr const char* kTyped = "Длина линии";
constexpr const char* kComputed = "10 км 1,2 мм";
// After a calculation the power label holds the regenerator's name and power on two lines.
constexpr const char* kR2 = "R2\n5,5 Вт";

// What a screen reader names the values of a regenerator by.
constexpr const char* kResistanceName = "сопротивление участка, Ом";
constexpr const char* kLengthName = "длина линии, км, и диаметр жилы, мм";
constexpr const char* kPowerName = "мощность регенератора, Вт";
constexpr const char* kUnderName = "напряжение на регенераторе";

using dp::test::TTestUser;
// Builds the accessible name by which TTestUser finds quantity of regenerator n.
QString Of(int n, const char* quantity) {
    return TTestUser::Of(n, quantity);
}

// The regenerators of the chain are alike; regenerator 2 of 3 is edited.
class Editing : public SchematicWindow, public ::testing::WithParamInterface<EditCase> {
protected:
    // Three regenerators give the edited regenerator 2 a neighbour on each side, which
    // ExpectUntouched checks after every edit.
    void SetUp() override {
        SchematicWindow::SetUp();
        StartWith(3);
    }
    // The name of what is clicked: a value of regenerator 2 or the supply voltage.
    static QString Named(ClickOn on) {
        // Supply breaks out to the shared return below, since its name carries no regenerator
        // number.
        switch (on) {
        case ClickOn::Resistance:
            return Of(2, kResistanceName);
        case ClickOn::Power:
            return Of(2, kPowerName);
        case ClickOn::Length:
            return Of(2, kLengthName);
        case ClickOn::Supply:
            break;
        }
        return QStringLiteral("Напряжение ДП, В");
    }
    // Checks both the table record and the labels of regenerator n against the defaults, so an
    // edit leaking into a neighbouring group shows in either place.
    void ExpectUntouched(int n) {
        SCOPED_TRACE("regenerator " + std::to_string(n));
        EXPECT_EQ(Reg(n).RR, 256);
        EXPECT_TRUE(Reg(n).RR_ENT);
        EXPECT_EQ(Reg(n).RR_LEN, 10.0);
        EXPECT_EQ(Reg(n).RR_DIA, 1.2);
        EXPECT_EQ(Reg(n).RL_P, 5.5);
        EXPECT_EQ(User().Text(Of(n, kResistanceName)), QStringLiteral("256"));
        EXPECT_EQ(User().Text(Of(n, kLengthName)), QString::fromUtf8(kTyped));
    }
    // Turns regenerator 2's resistance into a computed one and recalculates so its labels show it;
    // the ASSERTs stop the test if LineResistance(10, 1.2) is not 159, which the startComputed
    // rows expect.
    void MakeComputed() {
        Reg(2).RR = dp::LineResistance(10.0, 1.2);
        Reg(2).RR_ENT = false;
        form_->Calculate();
        ASSERT_EQ(Reg(2).RR, 159);
        ASSERT_EQ(User().Text(Of(2, kLengthName)), QString::fromUtf8(kComputed));
    }
};

TEST_P(Editing, StoresWhatParsesAndRecalculates) {
    const EditCase& c = GetParam();
    if (c.startComputed) MakeComputed();
    // Marks the log before the edit so that LogWasRewritten reports whether this edit alone
    // recalculated.
    MarkLog();

    std::vector<QString> answers;
    // Each nullopt becomes a null QString, which is how a Cancel is handed to Enter.
    for (const auto& a : c.answers) answers.push_back(a ? QString::fromUtf8(*a) : QString());
    User().Enter(Named(c.click), answers);

    // Asserted first so that the indexed loop below cannot read past the recorded dialogs.
    ASSERT_EQ(dialogs_->Inputs().size(), c.dialogs.size());
    for (size_t i = 0; i < c.dialogs.size(); ++i) {
        SCOPED_TRACE("dialog " + std::to_string(i + 1));
        EXPECT_EQ(dialogs_->Inputs()[i].caption, QString::fromUtf8(c.dialogs[i].caption));
        EXPECT_EQ(dialogs_->Inputs()[i].prompt, QString::fromUtf8(c.dialogs[i].prompt));
        EXPECT_EQ(dialogs_->Inputs()[i].prefill, QString::fromUtf8(c.dialogs[i].prefill));
    }
    EXPECT_EQ(Reg(2).RR, c.rr);
    EXPECT_EQ(Reg(2).RR_ENT, c.rrEnt);
    EXPECT_EQ(Reg(2).RR_LEN, c.length);
    EXPECT_EQ(Reg(2).RR_DIA, c.diameter);
    EXPECT_EQ(Reg(2).RL_P, c.power);
    EXPECT_EQ(form_->State.U_RP, c.uRP);
    ExpectUntouched(1);
    ExpectUntouched(3);

    // Recalculated: a new log, and the labels show the values now in the table.
    EXPECT_TRUE(LogWasRewritten());
    EXPECT_TRUE(Log().contains(QStringLiteral("Рассчитано")));
    // The resistance label shows the stored integer, so a rejected answer leaves "256" and a hex
    // answer such as "$10" shows "16".
    EXPECT_EQ(User().Text(Of(2, kResistanceName)), QString::number(c.rr));
    EXPECT_EQ(User().Text(Of(2, kLengthName)), QString::fromUtf8(c.lengthText));
    EXPECT_EQ(User().Text(Of(2, kPowerName)), QString::fromUtf8(c.powerText));
    // The supply label reads "Uдп = " and the stored voltage; for the hex row "$190" that is 1*256
    // + 9*16 = 400.
    EXPECT_EQ(User().Text(QStringLiteral("Напряжение ДП, В")), QStringLiteral("Uдп = %1").arg(c.uRP));
    // No row opens the error box, not even those whose text is rejected: bad text only leaves the
    // old value in place.
    EXPECT_TRUE(dialogs_->Messages().empty());
}

// Named so that rows in the table below read as Cancel.
const std::optional<const char*> kCancel = std::nullopt;

// clang-format off
const EditCase kEditCases[] = {
    // name, click, startComputed, answers, dialogs, RR, RR_ENT, RR_LEN, RR_DIA, RL_P, U_RP, LabR_L, LabRL_P
    {"ResistanceTyped", ClickOn::Resistance, false, {"300"}, {kResistance}, 300, true, 10, 1.2, 5.5, 310, kTyped, kR2},
    {"ResistanceCancelMarksItTyped", ClickOn::Resistance, true, {kCancel}, {kResistanceComputed}, 159, true, 10, 1.2, 5.5, 310, kTyped, kR2},
    {"ResistanceLettersKeepTheValueButMarkItTyped", ClickOn::Resistance, true, {"abc"}, {kResistanceComputed}, 159, true, 10, 1.2, 5.5, 310, kTyped, kR2},
    {"ResistanceHexWithDollar", ClickOn::Resistance, false, {"$10"}, {kResistance}, 16, true, 10, 1.2, 5.5, 310, kTyped, kR2},
    {"ResistanceHexWith0x", ClickOn::Resistance, false, {"0x1F"}, {kResistance}, 31, true, 10, 1.2, 5.5, 310, kTyped, kR2},
    {"ResistanceBlanksAndSign", ClickOn::Resistance, false, {"  +42"}, {kResistance}, 42, true, 10, 1.2, 5.5, 310, kTyped, kR2},
    {"ResistanceBeyond32BitsIsRejected", ClickOn::Resistance, false, {"2147483648"}, {kResistance}, 256, true, 10, 1.2, 5.5, 310, kTyped, kR2},
    {"ResistanceRealIsRejected", ClickOn::Resistance, false, {"300.5"}, {kResistance}, 256, true, 10, 1.2, 5.5, 310, kTyped, kR2},
    {"ResistanceZeroIsStored", ClickOn::Resistance, false, {"0"}, {kResistance}, 0, true, 10, 1.2, 5.5, 310, kTyped, kR2},
    {"PowerWithPoint", ClickOn::Power, false, {"1.5"}, {kPower}, 256, true, 10, 1.2, 1.5, 310, kTyped, "R2\n1,5 Вт"},
    {"PowerWithComma", ClickOn::Power, false, {"1,5"}, {kPower}, 256, true, 10, 1.2, 1.5, 310, kTyped, "R2\n1,5 Вт"},
    {"PowerWithTwoPointsIsRejected", ClickOn::Power, false, {"1.2.3"}, {kPower}, 256, true, 10, 1.2, 5.5, 310, kTyped, kR2},
    {"PowerCancelKeepsIt", ClickOn::Power, false, {kCancel}, {kPower}, 256, true, 10, 1.2, 5.5, 310, kTyped, kR2},
    {"PowerWithExponent", ClickOn::Power, false, {"7.5E0"}, {kPower}, 256, true, 10, 1.2, 7.5, 310, kTyped, "R2\n7,5 Вт"},
    {"LengthCancelTwiceComputesTheResistance", ClickOn::Length, false, {kCancel, kCancel}, {kLength, kDiameter}, 159, false, 10, 1.2, 5.5, 310, kComputed, kR2},
    {"LengthAndDiameterTyped", ClickOn::Length, false, {"20", "0.9"}, {kLength, kDiameter}, 566, false, 20, 0.9, 5.5, 310, "20 км 0,9 мм", kR2},
    {"LengthRejectedDiameterTyped", ClickOn::Length, false, {"abc", "1"}, {kLength, kDiameter}, 229, false, 10, 1, 5.5, 310, "10 км 1 мм", kR2},
    {"SupplyTyped", ClickOn::Supply, false, {"400"}, {kSupply}, 256, true, 10, 1.2, 5.5, 400, kTyped, kR2},
    {"SupplyHex", ClickOn::Supply, false, {"$190"}, {kSupply}, 256, true, 10, 1.2, 5.5, 400, kTyped, kR2},
    {"SupplyWithInnerBlankIsRejected", ClickOn::Supply, false, {"4 00"}, {kSupply}, 256, true, 10, 1.2, 5.5, 310, kTyped, kR2},
    {"SupplyCancelKeepsIt", ClickOn::Supply, false, {kCancel}, {kSupply}, 256, true, 10, 1.2, 5.5, 310, kTyped, kR2},
    {"SupplyLargest32Bit", ClickOn::Supply, false, {"2147483647"}, {kSupply}, 256, true, 10, 1.2, 5.5, 2147483647, kTyped, kR2},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Schematic, Editing, ::testing::ValuesIn(kEditCases), dp::test::RowNames());

using EditingErrors = Editing;

// A diameter of 0 makes the resistance calculation divide by zero; length and diameter are stored
// before it fails, while the resistance, its typed flag, the label and the log stay as they were.
TEST_F(EditingErrors, ZeroDiameterStoresTheDiameterShowsTheErrorAndDoesNotRecalculate) {
    MarkLog();

    // Answers in dialog order: length 20, then diameter 0.
    User().Enter(Of(2, kLengthName), {QStringLiteral("20"), QStringLiteral("0")});

    // The failure reaches the user as exactly one error box with the calculation's caption and the
    // error icon.
    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    EXPECT_EQ(dialogs_->Messages()[0].text, QStringLiteral("Floating point division by zero"));
    EXPECT_EQ(dialogs_->Messages()[0].caption, QStringLiteral("Расчет ДП"));
    EXPECT_EQ(dialogs_->Messages()[0].icon, dp::TMsgIcon::Error);
    EXPECT_EQ(Reg(2).RR_LEN, 20.0);
    EXPECT_EQ(Reg(2).RR_DIA, 0.0);
    EXPECT_EQ(Reg(2).RR, 256);
    EXPECT_TRUE(Reg(2).RR_ENT);
    EXPECT_FALSE(LogWasRewritten());
    EXPECT_EQ(User().Text(Of(2, kLengthName)), QString::fromUtf8(kTyped));

    // The program carries on: the next edit works, prefilled with what was stored.
    User().Enter(Of(2, kLengthName), {QString(), QStringLiteral("1.2")});
    // Inputs accumulate over the whole test: two from the failed edit, then two from this one, so
    // indices 2 and 3 are this edit's dialogs, prefilled with 20 and 0 from the failed one.
    ASSERT_EQ(dialogs_->Inputs().size(), 4u);
    EXPECT_EQ(dialogs_->Inputs()[2].prefill, QStringLiteral("20"));
    EXPECT_EQ(dialogs_->Inputs()[3].prefill, QStringLiteral("0"));
    // Still one message: the second edit raises none of its own.
    EXPECT_EQ(dialogs_->Messages().size(), 1u);
    EXPECT_EQ(Reg(2).RR, dp::LineResistance(20.0, 1.2));
    EXPECT_FALSE(Reg(2).RR_ENT);
    EXPECT_TRUE(LogWasRewritten());
    EXPECT_EQ(User().Text(Of(2, kLengthName)), QStringLiteral("20 км 1,2 мм"));
}

// A length of 1e9 km gives a resistance beyond the 32-bit range, reported as integer overflow; the
// length is stored but the resistance, its typed flag and the log are kept.
TEST_F(EditingErrors, LengthBeyondTheResistanceRangeShowsTheErrorAndKeepsTheResistance) {
    MarkLog();
    User().Enter(Of(2, kLengthName), {QStringLiteral("1e9"), QString()});
    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    EXPECT_EQ(dialogs_->Messages()[0].text, QStringLiteral("Integer overflow"));
    EXPECT_EQ(Reg(2).RR_LEN, 1e9);
    EXPECT_EQ(Reg(2).RR, 256);
    EXPECT_TRUE(Reg(2).RR_ENT);
    EXPECT_FALSE(LogWasRewritten());
}

TEST_F(EditingErrors, PowerThatOverflowsTheArithmeticShowsTheErrorAndTheProgramCarriesOn) {
    // Captured before the edit so the test can show that a failed calculation leaves these labels
    // as they were.
    const QString labelBefore = User().Text(Of(2, kUnderName));
    const QString supplyBefore = User().Text(QStringLiteral("Требуемое напряжение ДП"));

    User().Enter(Of(2, kPowerName), {QStringLiteral("1e308")});

    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    const QString message = dialogs_->Messages()[0].text;
    // Either floating-point message is accepted, and the actual text is printed when neither
    // matches.
    EXPECT_TRUE(message == QStringLiteral("Floating point overflow") ||
                message == QStringLiteral("Invalid floating point operation"))
        << message.toStdString();
    EXPECT_EQ(dialogs_->Messages()[0].caption, QStringLiteral("Расчет ДП"));
    EXPECT_EQ(Reg(2).RL_P, 1e308);
    // The labels keep what the last finished calculation wrote.
    EXPECT_EQ(User().Text(Of(2, kUnderName)), labelBefore);
    EXPECT_EQ(User().Text(QStringLiteral("Требуемое напряжение ДП")), supplyBefore);
    // The power label is not rewritten either, though RL_P now holds 1e308.
    EXPECT_EQ(User().Text(Of(2, kPowerName)), QString::fromUtf8(kR2));

    // A sound power brings the chain back.
    User().Enter(Of(2, kPowerName), {QStringLiteral("5,5")});
    // Still one message: the sound power raises no new error.
    EXPECT_EQ(dialogs_->Messages().size(), 1u);
    EXPECT_EQ(Reg(2).RL_P, 5.5);
    // With the power back at 5.5 W the chain calculates to the same voltage as before the
    // overflow.
    EXPECT_EQ(User().Text(Of(2, kUnderName)), labelBefore);
    EXPECT_TRUE(Log().contains(QStringLiteral("Рассчитано")));
}

// The groups look the same; each click must go to the regenerator whose group holds the clicked
// control, and to no other.
TEST_F(Editing, ClicksOnEqualLookingGroupsEditOnlyTheirOwnRegenerator) {
    User().Enter(Of(3, kResistanceName), {QStringLiteral("100")});
    User().Enter(Of(1, kPowerName), {QStringLiteral("2")});
    EXPECT_EQ(Reg(3).RR, 100);
    EXPECT_EQ(Reg(1).RL_P, 2.0);
    EXPECT_EQ(Reg(2).RR, 256);
    EXPECT_EQ(Reg(2).RL_P, 5.5);
    EXPECT_EQ(Reg(1).RR, 256);
    EXPECT_EQ(Reg(3).RL_P, 5.5);
    EXPECT_EQ(User().Text(Of(3, kResistanceName)), QStringLiteral("100"));
    EXPECT_EQ(User().Text(Of(1, kPowerName)), QStringLiteral("R1\n2 Вт"));
}

// Clicks on controls that no regenerator in use holds must open no dialog and start no
// calculation.
TEST_F(Editing, AClickThatBelongsToNoRegeneratorInUseDoesNothing) {
    // A bold label with the shared handler that no regenerator in use holds.
    auto* stray =
        static_cast<TLabel*>(dp::CloneControl(form_->LabR, form_.get(), form_->PanelSch->Content(), 0, 0));
    ASSERT_TRUE(static_cast<bool>(stray->OnClick));
    // Set without recalculating, so the label still shows 256; had any click below recalculated,
    // the label would show 300, which the check at the end rules out.
    Reg(3).RR = 300; // the table holds a value beyond what the click could reach
    MarkLog();

    // Four misses: a clone at 0,0 carrying the shared handler, the hidden template, a source
    // label, and null.
    dp::test::ClickInMiddle(stray);
    form_->LabRClick(form_->LabR);    // the hidden template
    form_->LabRClick(form_->LabRP_U); // a label of the source
    form_->LabRClick(nullptr);

    EXPECT_TRUE(dialogs_->Inputs().empty());
    EXPECT_FALSE(LogWasRewritten());
    EXPECT_EQ(User().Text(Of(3, kResistanceName)), QStringLiteral("256"));

    // A removed regenerator's place matches nothing either.
    dp::DeleteRegenerator(form_->Schematic, form_->State);
    form_->LabRClick(Reg(3).LabR);
    EXPECT_TRUE(dialogs_->Inputs().empty());
    EXPECT_FALSE(LogWasRewritten());
}

TEST_F(Editing, WithThePointAsSeparatorThePointIsTheDecimalMark) {
    // With the point as separator, the prefill shows "5.5" and "2,5" is rejected, which is why the
    // second prefill and the stored power are both still 1.5.
    dp::SetDecimalSeparator('.');
    User().Enter(Of(2, kPowerName), {QStringLiteral("1.5")});
    User().Enter(Of(2, kPowerName), {QStringLiteral("2,5")});
    ASSERT_EQ(dialogs_->Inputs().size(), 2u);
    EXPECT_EQ(dialogs_->Inputs()[0].prefill, QStringLiteral("5.5"));
    EXPECT_EQ(dialogs_->Inputs()[1].prefill, QStringLiteral("1.5"));
    EXPECT_EQ(Reg(2).RL_P, 1.5);
}

} // namespace
