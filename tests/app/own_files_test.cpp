// The files the work came from are never replaced by what the program writes: the user of the main
// window or of the plan window answers the save dialog of an export (or of "Сохранить цепочку как…")
// with the name of the line's table or of the chain file, or of a link to it; the file stays as it
// was, byte for byte, and a box names the file and says why.
#include "app/Main.h"
#include "tests/support/row_names.h"
#include "tests/support/started_window.h"

#include <QFile>
#include <QFileInfo>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace dp::test {
namespace {

using dp::test::PrintTo;

// Generous: planning a few hundred sections takes a fraction of a second, many times that when loaded.
constexpr int kSearchMs = 120'000;

std::string Content(const QString& path) {
    std::ifstream file(QFile::encodeName(path).toStdString(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A table of rows sections: length, diameter and power, comma decimals.
std::string Table(int rows) {
    std::string text = "Длина участка, км;Диаметр жилы, мм;Мощность регенератора, Вт\r\n";
    for (int k = 0; k < rows; ++k)
        text += std::to_string(2 + k % 3) + ",5;1,2;" + std::to_string(1 + k % 2) + ",5\r\n";
    return text;
}

constexpr QKeyCombination kCsv = Qt::ControlModifier | Qt::Key_E;
constexpr QKeyCombination kPdf = Qt::ControlModifier | Qt::Key_R;
constexpr QKeyCombination kSaveChain = Qt::ControlModifier | Qt::AltModifier | Qt::Key_S;

enum class TWhere { Main, Plan };

struct OwnFileCase {
    const char* name;
    int rows;         // sections of the line's table (200 at most: the working chain; more: its plan);
                      // 0: a chain file saved from the window instead
    bool chainOfPlan; // the plan's first chain opened as the working chain first
    TWhere where;     // the window the key is pressed in
    QKeyCombination key;
    bool throughLink; // the dialog answered with a link to the file
    const char* reason;
};

class OwnFiles : public StartedWindow<>, public ::testing::WithParamInterface<OwnFileCase> {
protected:
    void SetUp() override { Start().show(); }
};

TEST_P(OwnFiles, AreNeverReplacedFromAnyWindow) {
    const OwnFileCase& c = GetParam();
    TTestUser user = User();
    QString own;
    if (c.rows > 0) {
        own = InFolder(QStringLiteral("линия.csv"));
        std::ofstream(QFile::encodeName(own).toStdString(), std::ios::binary) << Table(c.rows);
        dialogs_->AnswerFileToOpen(own);
        user.Key(Qt::ControlModifier | Qt::Key_O);
    } else {
        own = InFolder(QStringLiteral("цепь.dpchain"));
        dialogs_->AnswerFileToSave(own);
        user.Key(Qt::ControlModifier | Qt::AltModifier | Qt::Key_S);
    }
    ASSERT_TRUE(QFile::exists(own));
    const std::string before = Content(own);

    QWidget* plan = user.Window(QStringLiteral("План питания"));
    ASSERT_EQ(plan != nullptr, c.rows > 200) << "a line longer than a chain opens its plan";
    if (plan != nullptr) {
        const TTestUser planner = user.At(*plan);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return planner.Text(QStringLiteral("Состояние расчёта плана")) ==
                       QStringLiteral("План рассчитан.");
            },
            kSearchMs));
        if (c.chainOfPlan) {
            planner.Press(QStringLiteral("Цепочки плана"), Qt::Key_Home, Qt::ControlModifier);
            planner.Press(QStringLiteral("Цепочки плана"), Qt::Key_Return);
            ASSERT_TRUE(dialogs_->Messages().empty());
        }
    }

    const QString answer = c.throughLink ? InFolder(QStringLiteral("ссылка.csv")) : own;
    if (c.throughLink) {
        ASSERT_EQ(::symlink(QFile::encodeName(own).constData(), QFile::encodeName(answer).constData()), 0);
    }
    dialogs_->AnswerFileToSave(answer);
    const TTestUser asking = c.where == TWhere::Plan ? user.At(*plan) : user;
    asking.Key(c.key);

    EXPECT_TRUE(Content(own) == before) << "the file stays as it was";
    ASSERT_EQ(dialogs_->Messages().size(), 1u);
    const TRecordedMessage& m = dialogs_->Messages().front();
    EXPECT_EQ(m.caption, QStringLiteral("Расчет ДП"));
    EXPECT_TRUE(m.text.section(u'\r', 0, 0).contains(QStringLiteral("не сохранен"))) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(QString::fromUtf8(c.reason))) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(own)) << "names the file itself: " << m.text.toStdString();
    EXPECT_FALSE(form_->StatBar->currentMessage().startsWith(QStringLiteral("Файл сохранен")));
}

INSTANTIATE_TEST_SUITE_P(
    Exports, OwnFiles,
    ::testing::Values(OwnFileCase{"MainTableOverItsSurvey", 30, false, TWhere::Main, kCsv, false,
                                  "файл линии нельзя заменить таблицей"},
                      OwnFileCase{"MainReportThroughALinkToItsSurvey", 30, false, TWhere::Main, kPdf, true,
                                  "файл линии нельзя заменить отчетом"},
                      OwnFileCase{"MainChainOverItsSurvey", 30, false, TWhere::Main, kSaveChain, false,
                                  "файл линии нельзя заменить цепочкой"},
                      OwnFileCase{"MainTableOverItsChainFile", 0, false, TWhere::Main, kCsv, false,
                                  "файл цепочки нельзя заменить таблицей"},
                      OwnFileCase{"PlanTableOverTheLine", 201, false, TWhere::Plan, kCsv, false,
                                  "файл линии нельзя заменить планом"},
                      OwnFileCase{"PlanTableThroughALinkToTheLine", 201, false, TWhere::Plan, kCsv, true,
                                  "файл линии нельзя заменить планом"},
                      OwnFileCase{"PlanReportOverTheLine", 201, false, TWhere::Plan, kPdf, false,
                                  "файл линии нельзя заменить планом"},
                      OwnFileCase{"MainTableOfAPlannedChainThroughALinkToTheLine", 201, true, TWhere::Main,
                                  kCsv, true, "файл линии нельзя заменить таблицей"}),
    RowNames());

// "Сохранить цепочку как…" proposes the name the exports propose: the chain file's own, else one after
// where the chain came from (never the table itself), else one after its length.
struct ProposedNameCase {
    const char* name;
    int rows;         // as above; -1: nothing opened
    bool chainOfPlan; // the plan's first chain opened as the working chain
    const char* proposed;
};

class ProposedChainName : public StartedWindow<>, public ::testing::WithParamInterface<ProposedNameCase> {
protected:
    void SetUp() override { Start().show(); }
};

TEST_P(ProposedChainName, IsTheExportsName) {
    const ProposedNameCase& c = GetParam();
    TTestUser user = User();
    if (c.rows > 0) {
        const QString line = InFolder(QStringLiteral("линия.csv"));
        std::ofstream(QFile::encodeName(line).toStdString(), std::ios::binary) << Table(c.rows);
        dialogs_->AnswerFileToOpen(line);
        user.Key(Qt::ControlModifier | Qt::Key_O);
    } else if (c.rows == 0) {
        dialogs_->AnswerFileToSave(InFolder(QStringLiteral("цепь.dpchain")));
        user.Key(kSaveChain);
    }
    if (c.chainOfPlan) {
        QWidget* plan = user.Window(QStringLiteral("План питания"));
        ASSERT_NE(plan, nullptr);
        const TTestUser planner = user.At(*plan);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return planner.Text(QStringLiteral("Состояние расчёта плана")) ==
                       QStringLiteral("План рассчитан.");
            },
            kSearchMs));
        planner.Press(QStringLiteral("Цепочки плана"), Qt::Key_Home, Qt::ControlModifier);
        planner.Press(QStringLiteral("Цепочки плана"), Qt::Key_Return);
    }
    dialogs_->CancelFileToSave();
    dialogs_->CancelFileToSave();
    user.Key(kSaveChain);
    user.Key(kCsv);
    ASSERT_EQ(dialogs_->SaveAsRequests().size(), c.rows == 0 ? 3u : 2u);
    const auto& asked = dialogs_->SaveAsRequests();
    EXPECT_EQ(asked[asked.size() - 2].Start.toStdString(),
              InFolder(QString::fromUtf8(c.proposed)).toStdString());
    EXPECT_EQ(QFileInfo(asked[asked.size() - 2].Start).completeBaseName(),
              QFileInfo(asked.back().Start).completeBaseName())
        << "the name the table's export proposes";
    EXPECT_TRUE(dialogs_->Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(SaveChainAs, ProposedChainName,
                         ::testing::Values(ProposedNameCase{"NothingOpened", -1, false, "Цепочка_1R.dpchain"},
                                           ProposedNameCase{"ChainFile", 0, false, "цепь.dpchain"},
                                           ProposedNameCase{"Survey", 30, false, "линия_цепочка.dpchain"},
                                           ProposedNameCase{"ChainOfAPlan", 201, true,
                                                            "линия_цепочка1.dpchain"}),
                         RowNames());

} // namespace
} // namespace dp::test
