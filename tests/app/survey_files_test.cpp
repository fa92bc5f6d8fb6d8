// Tables of sections in the main window: "Открыть цепочку…" reads a table whose first row names the
// chain CSV's columns; up to 200 rows become the working chain in one undo step, more open the plan
// window for them (the working chain unchanged), a table that names no column is refused with the
// names it has; the program's own CSV reads back as the chain it was written from; the exports never
// propose the table's own name; a pasted block longer than a chain offers its plan.
#include "app/Main.h"
#include "calc/survey.h"
#include "plan/plan_window.h"
#include "table/chain_table_window.h"
#include "tests/support/lines.h"
#include "tests/support/started_window.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QUndoStack>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace dp::test {
namespace {

void WriteText(const QString& path, const std::string& text) {
    std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary | std::ios::trunc) << text;
}

// A table of rows sections of the survey's kind: length, diameter and power, comma decimals.
std::string Table(int rows,
                  const char* header = "Длина участка, км;Диаметр жилы, мм;Мощность регенератора, Вт") {
    std::string text = std::string(header) + "\r\n";
    for (int k = 0; k < rows; ++k)
        text += std::to_string(2 + k % 3) + ",5;1,2;" + std::to_string(1 + k % 2) + ",5\r\n";
    return text;
}

class SurveyFiles : public StartedWindow<> {
protected:
    void SetUp() override { Start().show(); }

    void Open(const QString& name, const std::string& text) {
        WriteText(InFolder(name), text);
        dialogs_->AnswerFileToOpen(InFolder(name));
        form_->OpenChainClick(form_.get());
    }
    int Steps() const { return form_->UndoStack()->count(); }
};

TEST_F(SurveyFiles, UpTo200RowsBecomeTheWorkingChainInOneStep) {
    const int steps = Steps();
    Open(QStringLiteral("line30.csv"), Table(200));
    EXPECT_TRUE(dialogs_->Messages().empty());
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(form_->UndoStack()->undoText(), QStringLiteral("Открытие таблицы участков «line30.csv»"));
    ASSERT_EQ(form_->State.NumRegs, 200);
    EXPECT_EQ(form_->Inputs().Regs[1].RR_LEN, 3.5);
    EXPECT_FALSE(form_->Inputs().Regs[1].RR_ENT) << "the resistance from the length and diameter";
    EXPECT_EQ(form_->Inputs().Regs[1].RL_P, 2.5);
    EXPECT_TRUE(form_->windowTitle().contains(QStringLiteral("line30.csv")));
    EXPECT_EQ(form_->PlanWindow(), nullptr) << "no plan for a chain";
    form_->EditUndo(form_.get());
    EXPECT_EQ(form_->State.NumRegs, 1);
}

TEST_F(SurveyFiles, MoreRowsOpenThePlanWindowAndLeaveTheWorkingChain) {
    const TChainInputs before = form_->Inputs();
    const int steps = Steps();
    Open(QStringLiteral("line30.csv"), Table(201));
    EXPECT_EQ(form_->Inputs(), before);
    EXPECT_EQ(Steps(), steps);
    ASSERT_NE(form_->PlanWindow(), nullptr);
    EXPECT_TRUE(form_->PlanWindow()->isVisible());
    EXPECT_EQ(form_->PlanWindow()->Line().Sections.size(), 201u);
    EXPECT_EQ(form_->PlanWindow()->LineName(), QStringLiteral("line30.csv"));
}

TEST_F(SurveyFiles, TableThatNamesNoColumnIsRefusedWithTheNamesItHas) {
    const TChainInputs before = form_->Inputs();
    Open(QStringLiteral("notes.csv"), "Пикет;Примечание\r\n1;ок\r\n");
    EXPECT_EQ(form_->Inputs(), before);
    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    const QString text = dialogs_->Messages()[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("notes.csv"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Пикет")) && text.contains(QStringLiteral("Примечание")))
        << text.toStdString();
}

// A table without the regenerators' power opens neither as the working chain nor as a line to plan:
// no regenerator is given a power the table does not give. The box names the columns the table has and
// the one it lacks.
TEST_F(SurveyFiles, TableWithoutPowerIsRefusedNamingItsColumns) {
    const TChainInputs before = form_->Inputs();
    const int steps = Steps();
    const std::string table = "№ п/п;Длина участка, км;Диаметр жилы, мм;Пункт\r\n1;2,5;1,2;НРП 1\r\n";
    Open(QStringLiteral("line.csv"), table);
    dialogs_->AnswerFileToOpen(InFolder(QStringLiteral("line.csv")));
    form_->OpenLineClick(form_.get());
    EXPECT_EQ(form_->Inputs(), before);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(form_->PlanWindow(), nullptr) << "no plan of a line the table does not give";
    ASSERT_EQ(dialogs_->Messages().size(), 2u);
    for (const auto& message : dialogs_->Messages()) {
        const QString text = message.text;
        EXPECT_TRUE(text.contains(QStringLiteral("нет столбца мощности регенераторов")))
            << text.toStdString();
        EXPECT_TRUE(
            text.contains(QStringLiteral("«№ п/п», «Длина участка, км», «Диаметр жилы, мм», «Пункт»")))
            << text.toStdString();
    }
}

TEST_F(SurveyFiles, ProgramsOwnCsvReadsBackAndItsExportsProposeNamesOfTheirOwn) {
    TChainInputs chain;
    chain.U_RP = 1234;
    chain.Is75W = true;
    chain.Choke = TChoke::R24;
    chain.Regs = {{.RR = 101, .RR_ENT = true, .RR_LEN = 10, .RR_DIA = 1.2, .RL_P = 1.0 / 3.0},
                  {.RR = 17, .RR_ENT = false, .RR_LEN = 0.1 + 0.2, .RR_DIA = 0.9, .RL_P = 7.25}};
    ASSERT_TRUE(RunGuarded([&] { form_->ChangeInputs(chain, QStringLiteral("test")); }));
    dialogs_->AnswerFileToSave(InFolder(QStringLiteral("line30.csv")));
    form_->ExportCsvClick(form_.get());
    ASSERT_TRUE(QFile::exists(InFolder(QStringLiteral("line30.csv"))));
    ASSERT_TRUE(RunGuarded(
        [&] { form_->ChangeInputs(TChainInputs{.Regs = {TRegInputs{}}}, QStringLiteral("test")); }));

    dialogs_->AnswerFileToOpen(InFolder(QStringLiteral("line30.csv")));
    form_->OpenChainClick(form_.get());
    EXPECT_EQ(form_->Inputs(), chain) << "bit for bit";

    // Neither an export nor a save of the chain proposes the table's own file.
    dialogs_->AnswerFileToSave(InFolder(QStringLiteral("a.csv")));
    dialogs_->CancelFileToSave();
    form_->ExportCsvClick(form_.get());
    form_->SaveChainAsClick(form_.get());
    ASSERT_EQ(dialogs_->SaveAsRequests().size(), 3u);
    EXPECT_EQ(QFileInfo(dialogs_->SaveAsRequests()[1].Start).fileName(),
              QStringLiteral("line30_цепочка.csv"));
    EXPECT_NE(QFileInfo(dialogs_->SaveAsRequests()[2].Start).fileName(), QStringLiteral("line30.csv"));
}

TEST_F(SurveyFiles, PastedBlockLongerThanAChainOffersItsPlan) {
    form_->ChainTableKey(form_.get());
    ASSERT_NE(form_->ChainTable(), nullptr);
    const TChainInputs before = form_->Inputs();
    dialogs_->AnswerQuestion(true);
    ASSERT_TRUE(RunGuarded([&] { form_->ChainTable()->PasteText(QString::fromStdString(Table(250))); }));
    ASSERT_EQ(dialogs_->Questions().size(), 1u);
    EXPECT_EQ(dialogs_->Questions()[0].caption, QStringLiteral("Расчет ДП"));
    EXPECT_TRUE(dialogs_->Questions()[0].text.startsWith(QStringLiteral("В блоке 250 регенераторов")));
    EXPECT_EQ(form_->Inputs(), before);
    ASSERT_NE(form_->PlanWindow(), nullptr);
    EXPECT_EQ(form_->PlanWindow()->Line().Sections.size(), 250u);
}

} // namespace
} // namespace dp::test
