// Survey files on the disk: a table with its columns shuffled, under any field and decimal separator,
// reads to the inputs of the equivalent chain file bit for bit; a file of a whole line spans many of
// the blocks it is read in; files that are refused name the file, the row and the reason.
#include "calc/chain_columns.h"
#include "settings/chain_file.h"
#include "settings/survey_file.h"
#include "tests/support/row_names.h"
#include "tests/support/scoped_separator.h"
#include "tests/support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <fstream>
#include <random>
#include <string>

#include <sys/stat.h>

namespace dp::test {
namespace {

using dp::test::PrintTo;
using ::testing::HasSubstr;

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The shortest text of v that reads back as v, with the decimal separator given.
std::string Exact(double v, char decimal) {
    char buffer[40];
    std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
    for (char& c : text)
        if (c == '.') c = decimal;
    return text;
}

// 200 regenerators of full-precision figures, each way of setting a resistance among them.
TChainInputs SurveyedChain() {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    TChainInputs in;
    in.U_RP = 1850;
    in.Is75W = true;
    in.Choke = TChoke::R24;
    for (int i = 0; i < MaxRegs; ++i)
        in.Regs.push_back({.RR = static_cast<int32_t>(rng() % 400),
                           .RR_ENT = i % 3 == 0,
                           .RR_LEN = 20.0 * unit(rng),
                           .RR_DIA = 0.4 + unit(rng),
                           .RL_P = 4.0 * unit(rng)});
    return in;
}

struct SeparatorRow {
    const char* name;
    char field;
    char decimal;
};

class SurveyFile : public ::testing::TestWithParam<SeparatorRow> {
protected:
    ScopedDecimalSeparator comma_{','};
    TempFolder folder_;
};

TEST_P(SurveyFile, ShuffledColumnsReadAsTheChainFileBitForBit) {
    const TChainInputs chain = SurveyedChain();
    const std::string chainPath = folder_.File("линия.dpchain");
    ASSERT_EQ(WriteChainFile(chainPath, chain), std::nullopt);
    const TChainRead fromChainFile = ReadChainFile(chainPath);
    ASSERT_EQ(fromChainFile.Fault, TChainFault::None) << ChainFaultReason(fromChainFile);

    const char f = GetParam().field;
    const char d = GetParam().decimal;
    const auto quoted = [&](const std::string& name) {
        return name.find(f) == std::string::npos ? name : '"' + name + '"';
    };
    const auto name = [&](TChainColumn c) { return quoted(ChainColumn(c).Name); };
    std::string text = name(TChainColumn::Power) + f + "Примечание" + f + name(TChainColumn::Diameter) + f +
                       name(TChainColumn::SetBy) + f + name(TChainColumn::SupplyVoltage) + f +
                       name(TChainColumn::Length) + f + name(TChainColumn::Choke) + f +
                       name(TChainColumn::Resistance) + f + name(TChainColumn::Rating) + "\r\n";
    for (size_t i = 0; i < chain.Regs.size(); ++i) {
        const TRegInputs& r = chain.Regs[i];
        // The source's values on the first row only; the rows after it leave them blank.
        text += Exact(r.RL_P, d) + f + quoted("опора " + std::to_string(i) + ", \"старая\"") + f +
                Exact(r.RR_DIA, d) + f + (r.RR_ENT ? kSetByOhms : kSetByLineWords) + f +
                (i == 0 ? std::to_string(chain.U_RP) : "") + f + Exact(r.RR_LEN, d) + f +
                (i == 0 ? "24" : "") + f + std::to_string(r.RR) + f + (i == 0 ? "75" : "") + "\r\n";
    }
    const std::string path = folder_.File("участки.csv");
    WriteText(path, text);

    const TSurveyRead read = ReadSurveyFile(path);
    ASSERT_EQ(read.Fault, TSurveyFault::None) << SurveyOpenMessage(path, read);
    EXPECT_EQ(read.Survey.Unknown, std::vector<std::string>{"Примечание"});
    EXPECT_EQ(ChainOfSurvey(read.Survey, TChainInputs{}), fromChainFile.Chain);
    for (size_t i = 0; i < chain.Regs.size(); ++i) EXPECT_TRUE(read.Survey.Line.Sections[i].LengthKnown) << i;
}

INSTANTIATE_TEST_SUITE_P(Separators, SurveyFile,
                         ::testing::Values(SeparatorRow{"SemicolonAndComma", ';', ','},
                                           SeparatorRow{"CommaAndPoint", ',', '.'},
                                           SeparatorRow{"TabAndComma", '\t', ','}),
                         RowNames());

// A whole line is read across the blocks the file comes in; a line longer than a line may be is
// counted to its end and refused.
TEST(SurveyFileLength, TenThousandSectionsAcrossBlocks) {
    TempFolder folder;
    std::string text = "Длина участка, км;Примечание;Диаметр жилы, мм;Мощность регенератора, Вт\n";
    const std::string note(250, 'x'); // a file of some megabytes
    for (int i = 0; i < kMaxLineRegenerators; ++i)
        text += std::to_string(1 + i % 17) + ",5;\"" + note + ";\n\";1,2;" + std::to_string(i % 5) + "\n";
    ASSERT_GT(text.size(), 2u << 20);
    const std::string path = folder.File("линия.csv");
    WriteText(path, text);
    const TSurveyRead read = ReadSurveyFile(path);
    ASSERT_EQ(read.Fault, TSurveyFault::None) << SurveyOpenMessage(path, read);
    ASSERT_EQ(read.Survey.Line.Sections.size(), static_cast<size_t>(kMaxLineRegenerators));
    for (const int i : {0, 4096, kMaxLineRegenerators - 1}) {
        const TRegInputs& r = read.Survey.Line.Sections[static_cast<size_t>(i)].Reg;
        EXPECT_EQ(r.RR_LEN, 1.5 + i % 17) << i;
        EXPECT_EQ(r.RL_P, i % 5) << i;
    }
    WriteText(path, text + "1;;1;1\n");
    const TSurveyRead over = ReadSurveyFile(path);
    EXPECT_EQ(over.Fault, TSurveyFault::TooMany);
    EXPECT_THAT(SurveyOpenMessage(path, over), HasSubstr("в таблице 10001 участков"));
}

struct BadFileRow {
    const char* name;
    const char* text; // the file's text; nullptr: no file, "/": a folder in its place
    const char* reason;
};

const BadFileRow kBadFiles[] = {
    {"Missing", nullptr, "Причина: файл не найден."},
    {"AFolder", "/", "Причина: это папка, а не файл."},
    {"Empty", "", "Причина: файл пуст."},
    {"NoColumnNamed", "Пикет;Длина, м\n1;2\n", "(в ней: «Пикет», «Длина, м»)"},
    {"BadRow", "Длина участка, км;Диаметр жилы, мм;P, Вт\n1;1,2;4\n1,2,3;1,2;4\n",
     "Причина: строка 3, столбец «Длина участка, км»: «1,2,3» — не число."},
};

class SurveyBadFile : public ::testing::TestWithParam<BadFileRow> {};

TEST_P(SurveyBadFile, IsRefusedNamingTheFileAndTheReason) {
    TempFolder folder;
    const std::string path = folder.File("участки.csv");
    const char* text = GetParam().text;
    if (text != nullptr && std::string(text) == "/")
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    else if (text != nullptr)
        WriteText(path, text);
    const TSurveyRead read = ReadSurveyFile(path);
    EXPECT_NE(read.Fault, TSurveyFault::None);
    const std::string message = SurveyOpenMessage("участки.csv", read);
    EXPECT_THAT(message, HasSubstr("Таблица участков не прочитана, ничего не изменено:\r\"участки.csv\"\r"));
    EXPECT_THAT(message, HasSubstr(GetParam().reason));
}

INSTANTIATE_TEST_SUITE_P(Files, SurveyBadFile, ::testing::ValuesIn(kBadFiles), RowNames());

} // namespace
} // namespace dp::test
