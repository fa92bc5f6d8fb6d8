// The chain table beside the main window: a pasted block stored bit for bit with the schematic's results
// in its rows, fill and fill-down by their keys, refused cells, a paste beyond the table's end, undo of
// a paste in one step, edits in either window shown in the other, finding a place in both windows, the
// summary's words and marks in a light and a dark theme, the results of a faulted calculation, rows
// inserted and deleted, the rating and the choke chosen in the summary, the lowest voltage's button and
// the main window's keys in the table.
#include "app/Main.h"
#include "app/long_calculation.h"
#include "calc/chain_inputs.h"
#include "calc/solver.h"
#include "calc/verdict_words.h"
#include "controls/contrast.h"
#include "controls/controls.h"
#include "output/chain_csv.h"
#include "output/exported_chain.h"
#include "table/chain_table_model.h"
#include "table/chain_table_window.h"
#include "tests/support/dark_palette.h"
#include "tests/support/row_names.h"
#include "tests/support/started_window.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace dp::test {
namespace {

using dp::test::PrintTo;

QString U(const char* text) {
    return QString::fromUtf8(text);
}

// The supply voltage as a screen reader names it.
const QString kSupply = QStringLiteral("Напряжение ДП, В");

uint64_t Bits(double v) {
    return std::bit_cast<uint64_t>(v);
}

// A decimal written with a comma as the double it denotes, read independently of any locale.
double Decimal(QString text) {
    const std::string s = text.replace(u',', u'.').toStdString();
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

TChainInputs Chain(int regs, int32_t uRP) {
    TChainInputs in;
    in.U_RP = uRP;
    in.Regs.resize(static_cast<size_t>(regs));
    return in;
}

class ChainTable : public StartedWindow<> {
protected:
    void SetUp() override {
        Start().show();
        form_->ChainTableKey(form_.get());
        ASSERT_NE(form_->ChainTable(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Table()));
    }

    TChainTableWindow& Table() const { return *form_->ChainTable(); }
    TChainTableModel& Model() const { return Table().Model(); }
    QTableView& View() const { return Table().View(); }
    int Steps() const { return form_->UndoStack()->count(); }

    void SetChain(const TChainInputs& inputs) {
        ASSERT_TRUE(RunGuarded([&] { form_->ChangeInputs(inputs, QStringLiteral("test")); }));
    }

    // The offscreen platform activates a window when it is shown, not when asked later: the two windows
    // take turns as a window manager gives them.
    void Activate(QWidget* window) {
        window->activateWindow();
        if (!window->isActiveWindow()) QApplication::setActiveWindow(window);
        ASSERT_TRUE(window->isActiveWindow());
    }

    void SelectCells(int top, TColumn left, int bottom, TColumn right) {
        View().selectionModel()->setCurrentIndex(Model().index(top, static_cast<int>(left)),
                                                 QItemSelectionModel::NoUpdate);
        View().selectionModel()->select(QItemSelection(Model().index(top, static_cast<int>(left)),
                                                       Model().index(bottom, static_cast<int>(right))),
                                        QItemSelectionModel::ClearAndSelect);
    }

    // A text typed into the current cell and ended with the key given.
    void Type(const QString& text, Qt::KeyboardModifiers endModifiers = Qt::NoModifier) {
        Activate(&Table());
        View().setFocus();
        QTest::keyClick(&View(), Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, &View()) << "F2 opens an editor";
        auto* line = qobject_cast<QLineEdit*>(editor);
        ASSERT_NE(line, nullptr);
        line->selectAll();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Return, endModifiers);
        QCoreApplication::processEvents(); // the editor hands its text over after the key
    }

    const TRegenerator& Reg(int n) const { return form_->State.Regs[static_cast<size_t>(n)]; }

    // What the schematic shows of regenerator n's quantity, as a screen reader reads it.
    QString Shown(int n, const char* quantity) { return User().Text(TTestUser::Of(n, quantity)); }

    // Every result the table shows of regenerator n is the schematic's text of it.
    void ExpectRowShowsTheSchematic(int n) {
        const int row = n - 1;
        const auto cell = [&](TColumn c) { return Model().DisplayText(row, c); };
        EXPECT_EQ(Shown(n, "сопротивление участка, Ом"), cell(TColumn::Resistance)) << "R" << n;
        EXPECT_EQ(Shown(n, "падение напряжения и ток участка"),
                  cell(TColumn::SectionDrop) + U(" В, ") + cell(TColumn::SectionCurrent) + U(" мА"))
            << "R" << n;
        EXPECT_EQ(Shown(n, "напряжение на регенераторе"), cell(TColumn::RegVoltage) + U(" В")) << "R" << n;
        EXPECT_EQ(Shown(n, "ток регенератора"), cell(TColumn::RegCurrent) + U(" мА")) << "R" << n;
        EXPECT_EQ(Shown(n, "мощность регенератора, Вт"),
                  QStringLiteral("R") + QString::number(n) + u'\n' + cell(TColumn::Power) + U(" Вт"))
            << "R" << n;
    }
};

TEST_F(ChainTable, PastedBlockOf200RowsStoresEveryValueBitForBitWithTheSchematicsResults) {
    SetChain(Chain(1, 1500));
    const int steps = Steps();
    // Lengths, diameters and powers with comma decimals under a header row, as a spreadsheet copies them.
    QString block = U("Длина, км\tДиаметр, мм\tМощность, Вт\r\n");
    std::vector<std::array<QString, 3>> typed;
    for (int i = 0; i < MaxRegs; ++i) {
        typed.push_back({QString::number(1 + i % 3) + u',' + QString::number(10 + (i * 37) % 90),
                         U("1,") + QString::number((i * 7) % 5),
                         U("0,") + QString::number(25 + (i * 13) % 40)});
        block += typed.back()[0] + u'\t' + typed.back()[1] + u'\t' + typed.back()[2] + U("\r\n");
    }
    // The cursor on the resistance, as the table opens: the block's names decide where it lands.
    SelectCells(0, TColumn::Resistance, 0, TColumn::Resistance);
    QSignalSpy paintings(form_.get(), &TForm1::ResultsPainted);
    ASSERT_TRUE(RunGuarded([&] { Table().PasteText(block); }));

    EXPECT_EQ(paintings.count(), 1) << "one recalculation";
    EXPECT_EQ(Steps(), steps + 1) << "one undo step";
    const TChainInputs now = form_->Inputs();
    ASSERT_EQ(now.Regs.size(), static_cast<size_t>(MaxRegs));
    for (int i = 0; i < MaxRegs; ++i) {
        const TRegInputs& r = now.Regs[static_cast<size_t>(i)];
        EXPECT_EQ(Bits(r.RR_LEN), Bits(Decimal(typed[static_cast<size_t>(i)][0]))) << i;
        EXPECT_EQ(Bits(r.RR_DIA), Bits(Decimal(typed[static_cast<size_t>(i)][1]))) << i;
        EXPECT_EQ(Bits(r.RL_P), Bits(Decimal(typed[static_cast<size_t>(i)][2]))) << i;
        EXPECT_EQ(r.RR, LineResistance(r.RR_LEN, r.RR_DIA)) << i;
        EXPECT_FALSE(r.RR_ENT) << i;
    }
    ASSERT_EQ(Model().rowCount(), MaxRegs);
    EXPECT_TRUE(Model().ResultsShown());
    for (int n = 1; n <= MaxRegs && !HasFailure(); ++n) ExpectRowShowsTheSchematic(n);
    const QStringList summary = Table().SummaryLines();
    for (TLabel* source : {form_->LabRP_I, form_->LabRP_P}) EXPECT_TRUE(summary.contains(source->Caption()));
    EXPECT_TRUE(summary.contains(U("Требуется: ") + form_->LabURP_Calc->Caption()));
    EXPECT_TRUE(Table().StatusText().contains(U("Вставлено значений: 600; по названиям столбцов")))
        << Table().StatusText().toStdString();
    EXPECT_TRUE(Table().StatusText().contains(U("добавлено регенераторов: 199")));
    EXPECT_TRUE(dialogs_->Messages().empty());
    // The cells it went into are selected.
    EXPECT_TRUE(View().selectionModel()->isSelected(Model().index(199, static_cast<int>(TColumn::Power))));
    EXPECT_FALSE(
        View().selectionModel()->isSelected(Model().index(0, static_cast<int>(TColumn::Resistance))));
}

TEST_F(ChainTable, UndoOfAPasteIsOneStepByTheTablesKeys) {
    SetChain(Chain(2, 370));
    const TChainInputs before = form_->Inputs();
    SelectCells(1, TColumn::Resistance, 1, TColumn::Resistance);
    ASSERT_TRUE(RunGuarded([&] { Table().PasteText(U("300\tвведено\t2\t1,2\t7,5\n301\n302\n")); }));
    const TChainInputs after = form_->Inputs();
    ASSERT_EQ(after.Regs.size(), 4u);
    Activate(&Table());
    View().setFocus();
    QTest::keyClick(&View(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form_->Inputs(), before);
    EXPECT_EQ(Model().Inputs(), before) << "the table follows the undo";
    EXPECT_EQ(Model().rowCount(), 2);
    QTest::keyClick(&View(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(form_->Inputs(), after);
    EXPECT_EQ(Model().rowCount(), 4);
}

// A paste is whole or nothing, and a refused one says why in a message box that cannot be missed
// besides the status line: the cells refused (by row and column), or the rows a chain cannot hold.
struct RefusedPasteRow {
    const char* name;
    int regs;
    int row;
    TColumn column;
    const char* block;
    std::vector<const char*> says; // in the message box
};

const RefusedPasteRow kRefusedPastes[] = {
    {"OneBadCell",
     3,
     1,
     TColumn::Length,
     "Длина, км\tДиаметр, мм\n2\t1,2\n3\tx\n4\t1,2\n5\t1,2\n",
     {"Вставка не выполнена, ничего не изменено.",
      "Не приняты ячейки (1):", "R3, «Диаметр, мм» (строка 3 блока): «x» — не число"}},
    {"BadCellInARowToBeAdded",
     1,
     0,
     TColumn::Resistance,
     "P, Вт\n1\n2\nx\n",
     {"R3, «P, Вт» (строка 4 блока): «x» — не число"}},
    {"RowsBeyondTheChain",
     195,
     190,
     TColumn::Power,
     "0,5\n0,5\n0,5\n0,5\n0,5\n0,5\n0,5\n0,5\n0,5\n0,5\n0,5\n0,5\n0,5\n0,5\n0,5\n",
     {"В блоке 15 строк: начиная с R191 они пришлись бы на регенераторы до R205, а в цепочке не больше 200 "
      "регенераторов."}},
    {"AMillionRows",
     3,
     0,
     TColumn::Power,
     nullptr,
     {"В блоке 1000000 строк, а в цепочке не больше 200 регенераторов."}},
    {"UnknownColumn",
     3,
     0,
     TColumn::Power,
     "Длина, км\tДиаметр\n1\t1,2\n",
     {"В первой строке блока не известны столбцы «Диаметр».", "«Длина, км»", "«Длина участка, км»"}},
};

class RefusedTablePaste : public ChainTable, public ::testing::WithParamInterface<RefusedPasteRow> {};

TEST_P(RefusedTablePaste, ChangesNothingAndSaysWhy) {
    const RefusedPasteRow& c = GetParam();
    SetChain(Chain(c.regs, 1500));
    const TChainInputs before = form_->Inputs();
    const int steps = Steps();
    SelectCells(c.row, c.column, c.row, c.column);
    QSignalSpy paintings(form_.get(), &TForm1::ResultsPainted);
    const QString block = c.block != nullptr ? U(c.block) : U("1\t2\t3\n").repeated(1000000);
    ASSERT_TRUE(RunGuarded([&] { Table().PasteText(block); }));
    EXPECT_EQ(form_->Inputs(), before);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(paintings.count(), 0);
    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    const TRecordedMessage& box = dialogs_->Messages()[0];
    EXPECT_EQ(box.caption, U("Расчет ДП"));
    EXPECT_EQ(box.icon, TMsgIcon::Warning);
    for (const char* words : c.says) EXPECT_TRUE(box.text.contains(U(words))) << box.text.toStdString();
    EXPECT_TRUE(Table().StatusText().startsWith(U("Вставка не выполнена, ничего не изменено: ")))
        << Table().StatusText().toStdString();
    EXPECT_FALSE(Table().StatusText().contains(U("оставлено ."))) << "a row the chain has not keeps nothing";
    if (c.block != nullptr && std::string(c.name) == "OneBadCell") {
        const QString why =
            Model().index(2, static_cast<int>(TColumn::Diameter)).data(Qt::ToolTipRole).toString();
        EXPECT_TRUE(why.contains(U("«x»"))) << "the cell refused says why";
    }
}
INSTANTIATE_TEST_SUITE_P(Pastes, RefusedTablePaste, ::testing::ValuesIn(kRefusedPastes), RowNames());

// The program's own CSV (semicolons, comma decimals, its result and source columns) pasted into the
// table gives back the regenerators it was written from, wherever the cursor is.
TEST_F(ChainTable, TheProgramsOwnCsvPastesBackByName) {
    TChainInputs chain = Chain(5, 900);
    for (int i = 0; i < 5; ++i) {
        TRegInputs& r = chain.Regs[static_cast<size_t>(i)];
        r.RR_LEN = 1.25 * (i + 1);
        r.RR_DIA = 0.9;
        r.RR_ENT = i % 2 == 0;
        r.RR = r.RR_ENT ? 100 + i : LineResistance(r.RR_LEN, r.RR_DIA);
        r.RL_P = 0.1 + 0.2 * i;
    }
    const QString csv = QString::fromStdString(ChainCsv(chain, CalculateChain(chain)));
    ASSERT_TRUE(csv.contains(u';'));
    SetChain(Chain(1, 900));
    SelectCells(0, TColumn::Power, 0, TColumn::Power);
    ASSERT_TRUE(RunGuarded([&] { Table().PasteText(csv); }));
    EXPECT_TRUE(dialogs_->Messages().empty());
    EXPECT_EQ(form_->Inputs().Regs, chain.Regs);
    EXPECT_TRUE(Table().StatusText().contains(U("не вставляются (результаты, номер, источник): «№», ")))
        << Table().StatusText().toStdString();
}

// What Ctrl+Shift+C copies, Ctrl+V pastes back by its headings into the rows chosen, whether the
// clipboard hands it over as text or as the UTF-8 bytes a spreadsheet offers.
TEST_F(ChainTable, ACopyWithHeadingsPastesBackByName) {
    TChainInputs chain = Chain(4, 900);
    chain.Regs[0].RL_P = 1.25;
    chain.Regs[1].RR_LEN = 3.5;
    chain.Regs[1].RR_ENT = false;
    chain.Regs[1].RR = LineResistance(3.5, 1.2);
    SetChain(chain);
    SelectCells(0, TColumn::SetBy, 1, TColumn::RegVoltage);
    Activate(&Table());
    View().setFocus();
    QTest::keyClick(&View(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QString copied = QGuiApplication::clipboard()->text();
    for (const bool bytes : {false, true}) {
        SetChain(chain);
        if (bytes) {
            auto* mime = new QMimeData;
            mime->setData(QStringLiteral("text/plain;charset=utf-8"), copied.toUtf8());
            QGuiApplication::clipboard()->setMimeData(mime);
        }
        SelectCells(2, TColumn::Resistance, 2, TColumn::Resistance);
        QTest::keyClick(&View(), Qt::Key_V, Qt::ControlModifier);
        const TChainInputs now = form_->Inputs();
        EXPECT_EQ(now.Regs[2].RL_P, 1.25) << bytes;
        EXPECT_EQ(now.Regs[3].RR_LEN, 3.5) << bytes;
        EXPECT_FALSE(now.Regs[3].RR_ENT) << bytes;
        EXPECT_EQ(now.Regs[3].RR, LineResistance(3.5, 1.2)) << bytes;
        EXPECT_EQ(now.Regs[2].RR, 256) << "a resistance it did not copy stays, " << bytes;
    }
    EXPECT_TRUE(dialogs_->Messages().empty());
}

// An input cell copies and edits as the value stored, not as the rounded text it shows: 5.25 W shows
// rounded to tenths, copies as "5,25", and Enter in its editor keeps 5.25.
TEST_F(ChainTable, AnInputCopiesAndEditsAsItsStoredValue) {
    TChainInputs chain = Chain(2, 900);
    chain.Regs[0].RL_P = 5.25;
    SetChain(chain);
    ASSERT_NE(Model().DisplayText(0, TColumn::Power), U("5,25")) << "the cell shows the power rounded";
    SelectCells(0, TColumn::Power, 0, TColumn::Power);
    Activate(&Table());
    View().setFocus();
    QTest::keyClick(&View(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), U("5,25\n"));
    const int steps = Steps();
    QTest::keyClick(&View(), Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), U("5,25"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Bits(form_->Inputs().Regs[0].RL_P), Bits(5.25));
    EXPECT_EQ(Steps(), steps) << "nothing changed";
}

// One value pasted into a selection of two cells fills both, as into any larger selection.
TEST_F(ChainTable, OneValuePastedIntoTwoCellsFillsBoth) {
    SetChain(Chain(3, 900));
    SelectCells(0, TColumn::Power, 1, TColumn::Power);
    ASSERT_TRUE(RunGuarded([&] { Table().PasteText(U("7")); }));
    EXPECT_EQ(Reg(1).RL_P, 7.0);
    EXPECT_EQ(Reg(2).RL_P, 7.0);
    EXPECT_EQ(Reg(3).RL_P, 5.5);
}

// The status line speaks of the inputs as they are: an undone paste is not reported as done.
TEST_F(ChainTable, StatusLineFollowsUndo) {
    SetChain(Chain(3, 900));
    SelectCells(0, TColumn::Power, 0, TColumn::Power);
    ASSERT_TRUE(RunGuarded([&] { Table().PasteText(U("1\n2\n3\n")); }));
    EXPECT_TRUE(Table().StatusText().startsWith(U("Вставлено значений: 3")));
    Activate(&Table());
    View().setFocus();
    QTest::keyClick(&View(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Table().StatusText(), U("Отменено последнее изменение цепочки."));
    QTest::keyClick(&View(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Table().StatusText(), U("Повторено отмененное изменение цепочки."));
    // Undone elsewhere (the main window): the line no longer speaks of inputs that are gone.
    ASSERT_TRUE(RunGuarded([&] { Table().PasteText(U("4\n")); }));
    ASSERT_TRUE(RunGuarded([&] { form_->UndoStack()->undo(); }));
    EXPECT_EQ(Table().StatusText(), QString());
}

TEST_F(ChainTable, CtrlEnterFillsTheSelectionAndCtrlDFillsDown) {
    SetChain(Chain(6, 370));
    // A value typed into a selection of one column and ended with Ctrl+Enter goes into every cell of it.
    SelectCells(1, TColumn::Resistance, 4, TColumn::Resistance);
    int steps = Steps();
    QSignalSpy paintings(form_.get(), &TForm1::ResultsPainted);
    Type(U("300"), Qt::ControlModifier);
    EXPECT_EQ(paintings.count(), 1);
    EXPECT_EQ(Steps(), steps + 1);
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(Reg(n).RR, n >= 2 && n <= 5 ? 300 : 256) << n;
    EXPECT_TRUE(Table().StatusText().contains(U("Заполнено ячеек: 4")));

    // The first selected row's power goes down the others by Ctrl+D.
    SelectCells(2, TColumn::Power, 2, TColumn::Power);
    Type(U("7,25"));
    SelectCells(2, TColumn::Power, 5, TColumn::Power);
    steps = Steps();
    paintings.clear();
    View().setFocus();
    QTest::keyClick(&View(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(paintings.count(), 1);
    EXPECT_EQ(Steps(), steps + 1);
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(Reg(n).RL_P, n >= 3 ? 7.25 : 5.5) << n;
}

TEST_F(ChainTable, RefusedCellsSayWhyAndKeepTheirValues) {
    SetChain(Chain(3, 370));
    const TChainInputs before = form_->Inputs();
    const int steps = Steps();
    QSignalSpy paintings(form_.get(), &TForm1::ResultsPainted);
    SelectCells(1, TColumn::Resistance, 1, TColumn::Resistance);
    Type(U("abc"));
    SelectCells(2, TColumn::Diameter, 2, TColumn::Diameter);
    Type(U("0"));
    EXPECT_EQ(form_->Inputs(), before);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(paintings.count(), 0) << "nothing changed, nothing recalculated";
    EXPECT_EQ(Model().DisplayText(1, TColumn::Resistance), QStringLiteral("256"));
    const QString why =
        Model().index(2, static_cast<int>(TColumn::Diameter)).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(why.contains(U("«0»")) && why.contains(U("диаметре 0 мм"))) << why.toStdString();
    EXPECT_TRUE(Table().StatusText().contains(U("R3, «Диаметр, мм»"))) << Table().StatusText().toStdString();
    // The first refusal is kept beside the second (each cell says why) until a value is taken.
    ASSERT_NE(Model().RefusalAt(1, TColumn::Resistance), nullptr);
    ASSERT_NE(Model().RefusalAt(2, TColumn::Diameter), nullptr);
    EXPECT_FALSE(Model().index(2, static_cast<int>(TColumn::Diameter)).data(Qt::DecorationRole).isNull());
    EXPECT_EQ(Model().index(2, static_cast<int>(TColumn::Diameter)).data(Qt::AccessibleDescriptionRole), why);
    SelectCells(0, TColumn::Power, 0, TColumn::Power);
    Type(U("6"));
    EXPECT_EQ(Reg(1).RL_P, 6.0);
    EXPECT_TRUE(Model().Refusals().empty());
}

TEST_F(ChainTable, AnEditInEitherWindowShowsInTheOther) {
    SetChain(Chain(3, 370));
    // On the schematic: the resistance of R2 typed in its dialog.
    User().Enter(TTestUser::Of(2, "сопротивление участка, Ом"), {QStringLiteral("512")});
    EXPECT_EQ(Model().DisplayText(1, TColumn::Resistance), QStringLiteral("512"));
    EXPECT_EQ(Model().DisplayText(1, TColumn::SetBy), U("введено"));
    for (int n = 1; n <= 3; ++n) ExpectRowShowsTheSchematic(n);
    // In the table: the length of R3, with the point.
    SelectCells(2, TColumn::Length, 2, TColumn::Length);
    Type(U("2.5"));
    EXPECT_EQ(Reg(3).RR_LEN, 2.5);
    EXPECT_FALSE(Reg(3).RR_ENT);
    EXPECT_EQ(Shown(3, "длина линии, км, и диаметр жилы, мм"), U("2,5 км 1,2 мм"));
    EXPECT_EQ(View().currentIndex().row(), 2) << "Enter on the last row stays there";
    for (int n = 1; n <= 3; ++n) ExpectRowShowsTheSchematic(n);
    // The supply voltage typed above the table.
    QLineEdit& supply = Table().SupplyVoltageEdit();
    supply.setText(QStringLiteral("100"));
    emit supply.editingFinished();
    EXPECT_EQ(form_->State.U_RP, 100);
    EXPECT_EQ(User().Text(kSupply), U("Uдп = 100"));
}

TEST_F(ChainTable, EnterInAnEditorGoesOnToTheCellBelow) {
    SetChain(Chain(3, 370));
    SelectCells(0, TColumn::Power, 0, TColumn::Power);
    Type(U("4"));
    EXPECT_EQ(View().currentIndex(), Model().index(1, static_cast<int>(TColumn::Power)));
}

TEST_F(ChainTable, FindingAPlaceInBothWindows) {
    SetChain(Chain(200, 1500));
    QScrollBar* across = form_->PanelSch->horizontalScrollBar();
    const auto groupInView = [&](int n) {
        const int x = form_->LineRP->x() + 130 * (n - 1);
        const int left = across->value();
        const int right = left + form_->PanelSch->viewport()->width();
        return x >= left && x + 130 <= right;
    };
    // Ctrl+G in the table: its row is selected and the schematic shows its group.
    Activate(&Table());
    View().setFocus();
    dialogs_->AnswerNumber(150);
    QTest::keyClick(&View(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_EQ(dialogs_->NumberInputs().size(), 1u);
    EXPECT_EQ(dialogs_->NumberInputs()[0].maximum, 200);
    EXPECT_EQ(View().currentIndex().row(), 149);
    EXPECT_TRUE(groupInView(150)) << across->value();
    // A row chosen in the table scrolls the schematic to its group.
    QTest::keyClick(&View(), Qt::Key_Down);
    EXPECT_TRUE(groupInView(151)) << across->value();

    // Ctrl+G on the schematic: the value takes the focus and the table selects its row.
    Activate(form_.get());
    dialogs_->AnswerNumber(42);
    QTest::keyClick(form_.get(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), &User().Control(TTestUser::Of(42, "сопротивление участка, Ом")));
    EXPECT_TRUE(groupInView(42)) << across->value();
    EXPECT_EQ(View().currentIndex().row(), 41);
    EXPECT_TRUE(View().selectionModel()->isRowSelected(41, {}));
    // Home and End reach the first and the last value of the schematic; the last selects its row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    EXPECT_EQ(QApplication::focusWidget(), &User().Control(TTestUser::Of(200, "мощность регенератора, Вт")));
    EXPECT_TRUE(groupInView(200)) << across->value();
    EXPECT_EQ(View().currentIndex().row(), 199);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(QApplication::focusWidget(), &User().Control(kSupply));
    // The log keeps Home and End for its own lines.
    form_->MemoLog->setFocus();
    QTest::keyClick(form_->MemoLog, Qt::Key_End);
    EXPECT_EQ(QApplication::focusWidget(), form_->MemoLog);
    const QRect shown = form_->PanelSch->viewport()->rect();
    const QWidget& supply = User().Control(kSupply);
    EXPECT_TRUE(shown.contains(QRect(supply.mapTo(form_->PanelSch->viewport(), QPoint(0, 0)), supply.size())))
        << across->value();
}

// The table and the report name each choke as the window's radio button does.
TEST_F(ChainTable, ChokesAreNamedAsTheirRadioButtons) {
    TForm1& f = *form_;
    const std::pair<TChoke, TRadioButton*> chokes[] = {{TChoke::R24, f.chR_LRP_24},
                                                       {TChoke::R16, f.chR_LRP_16},
                                                       {TChoke::R6, f.chR_LRP_6},
                                                       {TChoke::None, f.chR_LRP_0}};
    for (const auto& [choke, button] : chokes) {
        EXPECT_EQ(QString::fromStdString(ChokeName(choke)), button->Caption());
        TChainInputs inputs = Chain(2, 370);
        inputs.Choke = choke;
        SetChain(inputs);
        EXPECT_TRUE(Table().SummaryLines().contains(U("Дроссель ДП: ") + button->Caption()))
            << button->Caption().toStdString();
    }
}

TEST_F(ChainTable, SummarySaysWhichLimitIsBrokenInRedReadableInLightAndDarkThemes) {
    SetChain(Chain(3, 100));
    const QStringList lines = Table().SummaryLines();
    const std::vector<std::string> words = LimitLines(*form_->ShownResults());
    ASSERT_EQ(words.size(), 2u) << "the voltage and the current";
    for (const std::string& l : words) EXPECT_TRUE(lines.contains(QString::fromStdString(l))) << l;
    EXPECT_TRUE(lines.contains(U(kImpossText)));
    for (const QPalette& palette : {QApplication::palette(), DarkPalette()}) {
        Table().setPalette(palette);
        for (const char* name : {"needed", "current", "notice", "limits"}) {
            const auto* label = Table().findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_NE(label, nullptr) << name;
            const QColor text = label->palette().color(QPalette::WindowText);
            EXPECT_GT(text.red(), text.green() + 40) << name << ": red";
            EXPECT_GE(ContrastRatio(text, palette.color(QPalette::Window)), 4.5) << name;
        }
        const auto* power = Table().findChild<QLabel*>(QStringLiteral("power"));
        EXPECT_EQ(power->palette().color(QPalette::WindowText), palette.color(QPalette::WindowText))
            << "the power within its rating is not marked";
    }
    // The design answers follow from their own search.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Table().DesignAnswersShown(); }, 60000));
    const TDesignAnswers answers =
        FindDesignAnswers(*ChainState(form_->Inputs()), form_->CurrentChoke(), false);
    ASSERT_EQ(answers.Voltages.Outcome, TFeedingVoltages::TLowest::Found);
    const QStringList shown = Table().SummaryLines();
    for (const std::string& l : DesignAnswerLines(answers, 100))
        EXPECT_TRUE(shown.contains(QString::fromStdString(l))) << l << "\n"
                                                               << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown.join(u'\n').contains(U(": ") + QString::number(answers.Voltages.Lowest) + U(" В.")));
}

TEST_F(ChainTable, ResultsOfAFaultedOrMissingCalculationAreNotShownInTheRows) {
    TChainInputs absurd = Chain(2, 370);
    absurd.Regs[1].RL_P = 1e308;
    EXPECT_FALSE(RunGuarded([&] { form_->ChangeInputs(absurd, QStringLiteral("test")); }));
    EXPECT_FALSE(Model().ResultsShown());
    EXPECT_EQ(Model().DisplayText(0, TColumn::RegVoltage), QStringLiteral("?"));
    EXPECT_TRUE(Table().SummaryLines().join(u'\n').contains(U("прерван ошибкой")))
        << Table().SummaryLines().join(u'|').toStdString();
    SetChain(Chain(2, 370));
    EXPECT_TRUE(Model().ResultsShown());
    // A length and diameter stored on the schematic without a resistance (a diameter of 0) are a step
    // that is not calculated: the table shows them, and no results beside them.
    User().Enter(TTestUser::Of(2, "длина линии, км, и диаметр жилы, мм"),
                 {QStringLiteral("5"), QStringLiteral("0")});
    EXPECT_EQ(Model().DisplayText(1, TColumn::Diameter), QStringLiteral("0"));
    EXPECT_FALSE(Model().ResultsShown());
    EXPECT_EQ(Model().DisplayText(0, TColumn::RegVoltage), QStringLiteral("?"));
    // A cancelled calculation leaves the schematic showing the results of the inputs before: not the
    // table's, whose rows hold the inputs of now.
    SetChain(Chain(2, 370));
    SetStepRunner([](TCalcState&, TCalcProgress& progress) {
        while (!progress.CancelRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        progress.ThrowIfCancelled();
    });
    dialogs_->ExpectShowModal(
        [](QDialog& d) { static_cast<TCalcProgressDialog&>(d).CancelButton()->click(); });
    SetChain(Chain(2, 1000000));
    EXPECT_EQ(Model().Inputs().U_RP, 1000000);
    EXPECT_FALSE(Model().ResultsShown());
    EXPECT_EQ(Model().DisplayText(1, TColumn::SectionCurrent), QStringLiteral("?"));
}

TEST_F(ChainTable, CopiesAnySelectionAsTabSeparatedTextWithTheLocalesSeparator) {
    SetChain(Chain(3, 370));
    SelectCells(0, TColumn::Power, 1, TColumn::RegVoltage);
    Activate(&Table());
    View().setFocus();
    QTest::keyClick(&View(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QStringList lines = QGuiApplication::clipboard()->text().split(u'\n');
    ASSERT_EQ(lines.size(), 4) << "a heading, two rows, the end of the last";
    EXPECT_EQ(lines[0], U("P, Вт\tIуч, мА\tUуч, В\tUрег, В"));
    EXPECT_EQ(lines[1], U("5,5\t") + Model().DisplayText(0, TColumn::SectionCurrent) + u'\t' +
                            Model().DisplayText(0, TColumn::SectionDrop) + u'\t' + U("356,4"));
    EXPECT_TRUE(lines[3].isEmpty());
}

TEST_F(ChainTable, HeadersAndViewAreNamedForScreenReaders) {
    EXPECT_EQ(View().accessibleName(), U("Таблица цепочки"));
    EXPECT_EQ(Model().headerData(0, Qt::Horizontal, Qt::AccessibleTextRole).toString(),
              U("Сопротивление участка, Ом"));
    EXPECT_EQ(Model().headerData(8, Qt::Horizontal, Qt::AccessibleTextRole).toString(),
              U("Ток регенератора, мА (результат)"));
    EXPECT_EQ(Model().headerData(0, Qt::Vertical, Qt::AccessibleTextRole).toString(), U("Регенератор 1"));
}

// Insert puts a copy of the current row's regenerator below it, Delete removes the regenerators of the
// selected rows: one step each, the schematic following; a chain keeps one regenerator and holds no more
// than 200. The summary counts them.
TEST_F(ChainTable, InsertAndDeleteRowsAreOneStepEachAndTheSchematicFollows) {
    TChainInputs chain = Chain(3, 900);
    for (int i = 0; i < 3; ++i) chain.Regs[static_cast<size_t>(i)].RL_P = i + 1;
    SetChain(chain);
    const auto powers = [&] {
        std::vector<double> p;
        for (const TRegInputs& r : form_->Inputs().Regs) p.push_back(r.RL_P);
        return p;
    };
    Activate(&Table());
    View().setFocus();
    SelectCells(1, TColumn::Power, 1, TColumn::Power);
    int steps = Steps();
    QTest::keyClick(&View(), Qt::Key_Insert);
    EXPECT_EQ(powers(), (std::vector<double>{1, 2, 2, 3}));
    EXPECT_EQ(form_->State.NumRegs, 4);
    EXPECT_EQ(Shown(4, "мощность регенератора, Вт"), U("R4\n3 Вт")) << "the schematic's groups follow";
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(View().currentIndex().row(), 2) << "the new row is the current one";
    EXPECT_TRUE(Table().SummaryLines().contains(U("Регенераторов: 4")));
    EXPECT_TRUE(Table().StatusText().startsWith(U("Добавлен R3 — копия R2")))
        << Table().StatusText().toStdString();

    SelectCells(0, TColumn::Resistance, 2, TColumn::Length);
    steps = Steps();
    QTest::keyClick(&View(), Qt::Key_Delete);
    EXPECT_EQ(powers(), std::vector<double>{3});
    EXPECT_EQ(form_->State.NumRegs, 1);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_TRUE(Table().SummaryLines().contains(U("Регенераторов: 1")));
    // The last one stays.
    QTest::keyClick(&View(), Qt::Key_Delete);
    EXPECT_EQ(form_->State.NumRegs, 1);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Table().StatusText(),
              U("Регенераторы не удалены: в цепочке остается хотя бы один регенератор."));
    QTest::keyClick(&View(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(powers(), (std::vector<double>{1, 2, 2, 3})) << "one undo step";
    EXPECT_EQ(form_->State.NumRegs, 4);

    // The table's menu does the same.
    const auto entry = [&](const char* text) {
        for (QAction* a : View().actions())
            if (a->text().remove(u'&') == U(text)) return a;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_NE(entry("Добавить регенератор ниже"), nullptr);
    ASSERT_NE(entry("Удалить выделенные регенераторы"), nullptr);
    SelectCells(3, TColumn::Power, 3, TColumn::Power);
    entry("Удалить выделенные регенераторы")->trigger();
    EXPECT_EQ(powers(), (std::vector<double>{1, 2, 2}));

    SetChain(Chain(MaxRegs, 1500));
    SelectCells(10, TColumn::Power, 10, TColumn::Power);
    steps = Steps();
    entry("Добавить регенератор ниже")->trigger();
    EXPECT_EQ(form_->State.NumRegs, MaxRegs);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Table().StatusText(), U("Регенератор не добавлен: в цепочке не больше 200 регенераторов."));
    EXPECT_TRUE(dialogs_->Messages().empty());
}

// The main window's keys work in the table: "+" and "-" are typed into a cell there, Ctrl++ and Ctrl+-
// add and remove the last regenerator.
TEST_F(ChainTable, PlusAndMinusAreTypedIntoACellAndWithCtrlAddOrRemove) {
    SetChain(Chain(3, 900));
    Activate(&Table());
    View().setFocus();
    SelectCells(0, TColumn::Power, 0, TColumn::Power);
    QTest::keyClick(&View(), Qt::Key_Minus);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "the key opens the cell's editor";
    EXPECT_EQ(editor->text(), U("-"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(form_->State.NumRegs, 3);
    View().setFocus();
    QTest::keyClick(&View(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(form_->State.NumRegs, 2);
    QTest::keyClick(&View(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(form_->State.NumRegs, 3);
}

// The actions of the main window from the table, by their keys: the exports say on the table's status
// line what they saved, without a box that takes the next key; the chain files, a new chain, the
// lowest voltage, the list of keys.
TEST_F(ChainTable, TheMainWindowsKeysWorkInTheTable) {
    SetChain(Chain(3, 900));
    Activate(&Table());
    View().setFocus();
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QTest::keyClick(&View(), key, modifiers);
        QCoreApplication::processEvents();
    };
    for (const auto& [key, suffix] : {std::pair{Qt::Key_E, "csv"}, std::pair{Qt::Key_R, "pdf"}}) {
        const QString file = InFolder(U("цепь.") + QString::fromLatin1(suffix));
        dialogs_->AnswerFileToSave(file);
        press(key);
        EXPECT_TRUE(QFile::exists(file)) << suffix;
        EXPECT_EQ(Table().StatusText(), U("Файл сохранен: ") + file);
        EXPECT_TRUE(Table().isActiveWindow()) << "the main window is not raised";
    }
    const QString chainFile = InFolder(U("цепь.dpchain"));
    dialogs_->AnswerFileToSave(chainFile);
    press(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(form_->ChainFile(), chainFile);
    press(Qt::Key_N);
    EXPECT_EQ(form_->Inputs(), NewChainInputs());
    EXPECT_EQ(Model().rowCount(), 1);
    dialogs_->AnswerFileToOpen(chainFile);
    press(Qt::Key_O);
    EXPECT_EQ(form_->Inputs(), Chain(3, 900));
    const TFeedingVoltages found =
        FindFeedingVoltages(*ChainState(form_->Inputs()), form_->CurrentChoke(), false);
    ASSERT_EQ(found.Outcome, TFeedingVoltages::TLowest::Found);
    press(Qt::Key_M);
    EXPECT_EQ(form_->State.U_RP, found.Lowest);
    EXPECT_TRUE(Table().StatusText().startsWith(U("Напряжение ДП: ") + QString::number(found.Lowest)));
    dialogs_->ExpectShowModal([&](QDialog& window) {
        EXPECT_EQ(window.windowTitle(), U("Клавиши"));
        EXPECT_EQ(window.parentWidget(), &Table()) << "over the window it was asked from";
    });
    press(Qt::Key_F1);
    EXPECT_EQ(dialogs_->ShownModally().size(), 1u);
    EXPECT_EQ(dialogs_->SaveAsRequests().size(), 3u);
    EXPECT_EQ(dialogs_->OpenRequests().size(), 1u);
    EXPECT_TRUE(dialogs_->Messages().empty());
}

// The source rating and the choke chosen in the summary change the schematic's radio buttons, one step
// each as a click there is, and follow an undo.
TEST_F(ChainTable, TheRatingAndTheChokeAreChosenInTheSummary) {
    SetChain(Chain(3, 900)); // 150 W, choke 16
    Activate(&Table());
    int steps = Steps();
    Table().SourcePowerBox().setFocus();
    QTest::keyClick(&Table().SourcePowerBox(), Qt::Key_Up);
    EXPECT_TRUE(form_->ch75W->Checked());
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(form_->UndoStack()->undoText(), U("Мощность источника"));
    Table().ChokeBox().setFocus();
    QTest::keyClick(&Table().ChokeBox(), Qt::Key_Up);
    EXPECT_TRUE(form_->chR_LRP_24->Checked());
    EXPECT_EQ(Steps(), steps + 2);
    EXPECT_EQ(form_->UndoStack()->undoText(), U("Дроссель"));
    EXPECT_EQ(form_->LabRP_P->Caption(), Table().SummaryLines()[3]) << "recalculated";
    EXPECT_TRUE(Table().isActiveWindow()) << "the main window is not raised";
    ASSERT_TRUE(RunGuarded([&] { form_->UndoStack()->undo(); }));
    EXPECT_EQ(Table().ChokeBox().currentText(), U("16 SM"));
    EXPECT_TRUE(Table().SummaryLines().contains(U("Мощность источника: 75 Вт")));
}

// The button beside the lowest voltage sets it, as its key does.
TEST_F(ChainTable, TheButtonBesideTheLowestVoltageSetsIt) {
    SetChain(Chain(4, 100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Table().DesignAnswersShown(); }, 60000));
    const TFeedingVoltages found =
        FindFeedingVoltages(*ChainState(form_->Inputs()), form_->CurrentChoke(), false);
    ASSERT_EQ(found.Outcome, TFeedingVoltages::TLowest::Found);
    EXPECT_TRUE(
        Table().SummaryLines().join(u'\n').contains(U(": ") + QString::number(found.Lowest) + U(" В.")));
    const int steps = Steps();
    Table().LowestSupplyButton().click();
    EXPECT_EQ(form_->State.U_RP, found.Lowest);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Table().SupplyVoltageEdit().text(), QString::number(found.Lowest));
    EXPECT_TRUE(Table().StatusText().startsWith(U("Напряжение ДП: ")));
}

// F10, as Shift+F10 and the Menu key do, opens the table's menu at its current cell: the table's own
// actions, then the main window's by group, those the table has its own keys for left out.
TEST_F(ChainTable, F10OpensTheTablesMenuWithTheMainWindowsActionsByGroup) {
    SetChain(Chain(3, 900));
    Activate(&Table());
    // The design answers arrive from their worker and lengthen the summary above the rows: the cell is
    // where it stays only once they are shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Table().DesignAnswersShown(); }, 60000));
    View().setFocus();
    SelectCells(1, TColumn::Power, 1, TColumn::Power);
    QStringList entries;
    QRect at;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        at = menu->geometry();
        for (QAction* a : menu->actions()) {
            entries << a->text().remove(u'&');
            if (a->menu() != nullptr)
                for (QAction* inner : a->menu()->actions()) entries << U("  ") + inner->text().remove(u'&');
        }
        menu->close();
    });
    QTest::keyClick(&View(), Qt::Key_F10);
    ASSERT_FALSE(entries.isEmpty()) << "no menu opened";
    const QRect cell = View().visualRect(Model().index(1, static_cast<int>(TColumn::Power)));
    // Below the cell (moved left as far as the screen's edge needs).
    const QPoint below = View().viewport()->mapToGlobal(cell.bottomLeft());
    EXPECT_EQ(at.top(), below.y());
    EXPECT_LE(at.left(), below.x());
    for (const char* entry : {"Копировать", "Добавить регенератор ниже", "Удалить выделенные регенераторы",
                              "Отменить", "Файл", "  Новая цепочка", "  Недавние цепочки", "Цепочка",
                              "  Наименьшее напряжение ДП", "Вывод", "  Экспорт таблицы в CSV…", "Справка"})
        EXPECT_TRUE(entries.contains(U(entry))) << entry << "\n" << entries.join(u'|').toStdString();
    for (const char* absent : {"Правка", "  Перейти к регенератору…", "Открыть меню таблицы"})
        EXPECT_FALSE(entries.contains(U(absent))) << absent;
}

} // namespace
} // namespace dp::test
