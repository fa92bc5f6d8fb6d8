// Reading a survey of a whole line: 10,000 sections of the chain CSV's columns and a note, with comma
// decimals and semicolons as a spreadsheet on a Russian desktop saves them (about 0.7 MB):
//  - from a file, a block at a time (settings/survey_file.h);
//  - from a text in memory (calc/survey.h).
// Each reports the sections read and the megabytes the reading took above what the process held.
#include "bench/peak_memory.h"
#include "calc/line.h"
#include "settings/survey_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

std::string SurveyText() {
    std::string text = "\xEF\xBB\xBF№;Сопротивление участка, Ом;Сопротивление задано;Длина участка, км;"
                       "Диаметр жилы, мм;Мощность регенератора, Вт;Примечание\r\n";
    for (int i = 0; i < dp::kMaxLineRegenerators; ++i) {
        const bool ohms = i % 4 == 0;
        text += std::to_string(i + 1) + ';' + (ohms ? std::to_string(100 + i % 150) : "") + ';' +
                (ohms ? "в омах" : "по длине и диаметру") + ';' + std::to_string(1 + i % 19) + ',' +
                std::to_string(i % 1000) + ";1,2;0," + std::to_string(10 + i % 90) + ";\"пикет " +
                std::to_string(i * 3) + "\"\r\n";
    }
    return text;
}

void Check(benchmark::State& state, const dp::TSurveyRead& read) {
    if (read.Fault != dp::TSurveyFault::None || read.Survey.Line.Sections.size() != dp::kMaxLineRegenerators)
        state.SkipWithError(dp::SurveyFaultReason(read).c_str());
}

void BM_ReadSurveyFile10000(benchmark::State& state) {
    char path[] = "/tmp/dp-survey-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return state.SkipWithError("no temporary file");
    close(fd);
    const std::string text = SurveyText();
    std::ofstream(path, std::ios::binary) << text;
    // The first reading's peak, before freed memory is at hand for the next ones.
    state.counters["peak_MB"] = dp::bench::PeakMegabytesOf([&] { Check(state, dp::ReadSurveyFile(path)); });
    for (auto _ : state) {
        const dp::TSurveyRead read = dp::ReadSurveyFile(path);
        benchmark::DoNotOptimize(read.Survey.Line.Sections.data());
        Check(state, read);
    }
    state.counters["file_MB"] = text.size() / 1048576.0;
    std::remove(path);
}
BENCHMARK(BM_ReadSurveyFile10000)->Unit(benchmark::kMillisecond);

void BM_ReadSurveyText10000(benchmark::State& state) {
    const std::string text = SurveyText();
    for (auto _ : state) {
        const dp::TSurveyRead read = dp::ReadSurveyText(text);
        benchmark::DoNotOptimize(read.Survey.Line.Sections.data());
        Check(state, read);
    }
}
BENCHMARK(BM_ReadSurveyText10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
