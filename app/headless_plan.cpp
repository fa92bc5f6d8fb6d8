// The feeding plan of a line without a window (--plan): the line read from a table of sections or a
// chain file, planned with the settings of the command line, written as the plan window writes it; or
// its variants of equipment side by side (--variants).
#include "app/headless.h"

#include "calc/plan.h"
#include "calc/plan_words.h"
#include "calc/survey.h"
#include "plan/plan_csv.h"
#include "plan/plan_report.h"
#include "settings/chain_file.h"
#include "settings/save_failure.h"
#include "settings/survey_file.h"
#include "util/atomic_file.h"

#include <QDateTime>
#include <QFileInfo>

namespace dp {

namespace {

// The line of a chain file or of a table of sections; nothing with the reason in *error.
std::optional<TLine> ReadLine(const std::string& path, QString* error) {
    // A file that reads as a chain gives its line; only a file that is not a chain at all goes on
    // to be tried as a table of sections.
    const TChainRead chain = ReadChainFile(path);
    if (chain.Fault == TChainFault::None) return LineOf(chain.Chain);
    // A chain that is broken, or a file named with the chain extension that still is not a chain,
    // is reported as a chain file's fault and never read as a table of sections.
    if (chain.Fault != TChainFault::NotAChain || path.ends_with(std::string(".") + kChainExtension)) {
        *error = QStringLiteral("не удалось открыть файл цепочки %1: %2")
                     .arg(ShownFileName(path), QString::fromStdString(ChainFaultReason(chain)));
        return std::nullopt;
    }
    TSurveyRead survey = ReadSurveyFile(path);
    // The line is moved out of the read table, which is not used after this.
    if (survey.Fault == TSurveyFault::None) return std::move(survey.Survey.Line);
    *error = QStringLiteral("не удалось прочитать таблицу участков %1: %2")
                 .arg(ShownFileName(path), QString::fromStdString(SurveyFileFaultReason(survey)));
    return std::nullopt;
}

// The message names the file itself; the failure handed to SaveFailureReason carries only the
// write step and the error number.
QString WriteFailure(const std::string& path, int error) {
    return QStringLiteral("не удалось записать файл %1: %2")
        .arg(ShownFileName(path), QString::fromStdString(SaveFailureReason(
                                      {.path = {}, .step = TSaveStep::WriteFile, .error = error})));
}

} // namespace

int WritePlan(const TCommandLine& command, const QString& program) {
    QString error;
    const std::optional<TLine> line = ReadLine(command.ChainFile, &error);
    if (!line) return HeadlessFail(program, error, kBadArgumentsStatus);
    // The plan file is the target whenever it is given; otherwise the variants file is.
    const std::string& target = command.PlanFile.empty() ? command.VariantsFile : command.PlanFile;
    int errorNumber = 0;
    // The target is checked before any calculation, so a file that cannot be replaced fails at
    // once rather than after a long run.
    if (!CanReplaceFile(target, &errorNumber))
        return HeadlessFail(program, WriteFailure(target, errorNumber), kBadArgumentsStatus);

    // Variants are written whatever their outcomes; only the single plan below ends with
    // kNoResultsStatus.
    if (!command.VariantsFile.empty()) {
        std::vector<TFeedingPlan> variants;
        RunShowingProgress(
            [&](TCalcProgress& progress) { variants = PlanVariants(*line, command.Plan, &progress); },
            QStringLiteral("идет расчет вариантов плана питания"), program);
        // WriteWhole lets a signal end the run only once the file is whole; a failed write leaves
        // its reason in errorNumber.
        if (!WriteWhole([&] { return SaveVariantsCsv(target, variants, &errorNumber); }))
            return HeadlessFail(program, WriteFailure(target, errorNumber), kBadArgumentsStatus);
        return 0;
    }

    TFeedingPlan plan;
    RunShowingProgress([&](TCalcProgress& progress) { plan = PlanFeeding(*line, command.Plan, &progress); },
                       QStringLiteral("идет расчет плана питания"), program);
    // A line with no plan writes no file; NoPlanText gives the reason after the prefix.
    if (plan.Outcome != TFeedingPlan::TOutcome::Planned)
        return HeadlessFail(program,
                            QStringLiteral("плана питания нет: ") + QString::fromStdString(NoPlanText(plan)),
                            kNoResultsStatus);

    const bool ok = WriteWhole([&] {
        // CSV unless the command asks for PDF; the PDF report also takes the line, its name and
        // when it was made.
        if (!command.PlanAsPdf) return SavePlanCsv(target, plan, &errorNumber);
        const TPlanReport report{.Line = *line,
                                 .Plan = plan,
                                 .LineName = QFileInfo(ShownFileName(command.ChainFile)).fileName(),
                                 .Made = QDateTime::currentDateTime()};
        return SavePlanReportPdf(target, report, &errorNumber);
    });
    if (!ok) return HeadlessFail(program, WriteFailure(target, errorNumber), kBadArgumentsStatus);
    return 0;
}

} // namespace dp
