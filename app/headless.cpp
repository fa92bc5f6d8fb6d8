#include "app/headless.h"

#include "app/uTimes.h"
#include "calc/survey.h"
#include "calc/verdict_words.h"
#include "output/chain_csv.h"
#include "output/exported_chain.h"
#include "output/report.h"
#include "settings/app_settings.h"
#include "settings/chain_file.h"
#include "settings/save_failure.h"
#include "settings/survey_file.h"
#include "util/atomic_file.h"
#include "util/uStrUtils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

namespace dp {

namespace {

QString Reason(TSaveStep step, int error) {
    return QString::fromStdString(SaveFailureReason({.path = {}, .step = step, .error = error}));
}

// The toolkit's own messages (an offscreen platform may note what it lacks) are kept back: a run that
// succeeds prints nothing, one that fails prints them after its own message.
QStringList* heldMessages = nullptr;

void HoldMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (heldMessages != nullptr) heldMessages->append(text);
}

// A calculation runs this long before its progress is shown.
constexpr auto kQuietCalculation = std::chrono::seconds(1);
// How often the progress is looked at after that.
constexpr auto kProgressInterval = std::chrono::milliseconds(250);

// The message an end by a signal prints, made before any signal can come (the handler may only write).
char interruptedMessage[256];
size_t interruptedLength = 0;
// While a file is written, a signal waits for the end of the write (whichever thread takes it).
std::atomic<bool> writingFile{false};
volatile std::sig_atomic_t heldSignal = 0;

[[noreturn]] void EndBySignal(int signal) {
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, interruptedMessage, interruptedLength);
    ::_exit(kSignalStatusBase + signal);
}

void TakeSignal(int signal) {
    if (writingFile.load()) {
        heldSignal = signal;
        return;
    }
    EndBySignal(signal);
}

// SIGINT and SIGTERM end the run at once with their own status; a file being written is finished
// first, so a file asked for is written whole or not at all.
class TSignalEnd {
public:
    explicit TSignalEnd(const QString& program) {
        const QByteArray text =
            (QStringLiteral("\n") + program + QStringLiteral(": прервано сигналом\n")).toLocal8Bit();
        interruptedLength = std::min(static_cast<size_t>(text.size()), sizeof interruptedMessage);
        std::memcpy(interruptedMessage, text.constData(), interruptedLength);
        struct sigaction action {};
        action.sa_handler = TakeSignal;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &previous_[i]);
    }
    ~TSignalEnd() {
        for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
    TSignalEnd(const TSignalEnd&) = delete;
    TSignalEnd& operator=(const TSignalEnd&) = delete;

    // A file is being written meanwhile.
    class TWriting {
    public:
        TWriting() { writingFile.store(true); }
        ~TWriting() {
            writingFile.store(false);
            if (heldSignal != 0) EndBySignal(heldSignal);
        }
        TWriting(const TWriting&) = delete;
        TWriting& operator=(const TWriting&) = delete;
    };

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM};
    struct sigaction previous_[std::size(kSignals)];
};

} // namespace

void RunShowingProgress(const std::function<void(TCalcProgress&)>& work, const QString& what,
                        const QString& program) {
    TCalcProgress progress;
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            work(progress);
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    });
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    int shown = -1; // the share last shown, in percent (tenths of it elsewhere than on a terminal)
    {
        std::unique_lock lock(mutex);
        std::chrono::milliseconds wait = kQuietCalculation;
        while (!changed.wait_for(lock, wait, [&] { return finished; })) {
            wait = kProgressInterval;
            const int64_t total = progress.Total();
            const int percent = total > 0 ? static_cast<int>(100 * progress.Done() / total) : 0;
            const int step = terminal ? percent : percent / 10 * 10;
            if (step == shown) continue;
            shown = step;
            const QString line = program + QStringLiteral(": ") + what +
                                 QStringLiteral(": %1 % (Ctrl+C прервет его)").arg(step);
            std::fputs((terminal ? u'\r' + line : line + u'\n').toLocal8Bit().constData(), stderr);
            std::fflush(stderr);
        }
    }
    worker.join();
    if (terminal && shown >= 0) std::fputs("\n", stderr);
    if (error) std::rethrow_exception(error);
}

bool WriteWhole(const std::function<bool()>& write) {
    const TSignalEnd::TWriting writing;
    return write();
}

int HeadlessFail(const QString& program, const QString& text, int status) {
    std::fputs((program + QStringLiteral(": ") + text + u'\n').toLocal8Bit().constData(), stderr);
    if (heldMessages != nullptr)
        for (const QString& m : *heldMessages) std::fputs((m + u'\n').toLocal8Bit().constData(), stderr);
    return status;
}

namespace {

int Fail(const QString& program, const QString& text, int status) {
    return HeadlessFail(program, text, status);
}

} // namespace

std::optional<TChainInputs> ReadChainForExport(const std::string& path, QString* error) {
    const TChainRead read = ReadChainFile(path);
    if (read.Fault == TChainFault::None) return read.Chain;
    if (read.Fault == TChainFault::NotAChain && !path.ends_with(std::string(".") + kChainExtension)) {
        // A table of sections: its chain, the source's values it does not give from the working chain.
        const TSurveyRead survey = ReadSurveyFile(path);
        if (survey.Fault != TSurveyFault::None) {
            *error = QStringLiteral("не удалось прочитать таблицу участков %1: %2")
                         .arg(ShownFileName(path), QString::fromStdString(SurveyFileFaultReason(survey)));
            return std::nullopt;
        }
        QString ignored;
        const std::optional<TChainInputs> chain =
            ChainOfSurvey(survey.Survey, ReadWorkingChain(&ignored).value_or(TChainInputs{}));
        if (chain) return chain;
        const int count = static_cast<int>(survey.Survey.Line.Sections.size());
        *error = QStringLiteral("в таблице участков %1 %2 %3, а в цепочке не больше %4; план питания линии "
                                "пишет --plan")
                     .arg(ShownFileName(path))
                     .arg(count)
                     .arg(QString::fromStdString(RegeneratorsWord(count)))
                     .arg(MaxRegs);
        return std::nullopt;
    }
    *error = QStringLiteral("не удалось открыть файл цепочки %1: %2")
                 .arg(ShownFileName(path), QString::fromStdString(ChainFaultReason(read)));
    return std::nullopt;
}

std::optional<TChainInputs> ReadWorkingChain(QString* error) {
    const std::string path = SettingsLocation().readPath;
    const TProfileReader reader(path);
    TSettingsRecord record;
    if (!ReadKeys(reader, record, false)) {
        *error = QStringLiteral("не удалось прочитать файл настроек %1: %2")
                     .arg(QFile::decodeName(path.c_str()), Reason(TSaveStep::ReadFile, reader.ErrorNumber()));
        return std::nullopt;
    }
    return record.Chain;
}

int RunHeadless(const TCommandLine& command, const QString& program, char decimalSeparator) {
    SetDecimalSeparator(decimalSeparator);
    // No display is needed: fonts and PDF drawing work on the offscreen platform. The program's own
    // arguments are not the toolkit's.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStringList held;
    heldMessages = &held;
    const QtMessageHandler previous = qInstallMessageHandler(HoldMessage);
    struct TRestore {
        QtMessageHandler handler;
        ~TRestore() {
            qInstallMessageHandler(handler);
            heldMessages = nullptr;
        }
    } restore{previous};
    static int argc = 1;
    static QByteArray name = program.toLocal8Bit();
    static char* argv[] = {name.data(), nullptr};
    QGuiApplication app(argc, argv);
    const TSignalEnd signalEnd(program);
    // A named pipe given as a file to write is waited for, as other commands wait for its reader.
    WaitForPipeReader(true);

    if (!command.PlanFile.empty() || !command.VariantsFile.empty()) return WritePlan(command, program);

    QString error;
    const std::optional<TChainInputs> chain =
        command.ChainFile.empty() ? ReadWorkingChain(&error) : ReadChainForExport(command.ChainFile, &error);
    if (!chain) return Fail(program, error, kBadArgumentsStatus);

    // Nothing is written unless every file asked for can be.
    for (const std::string& target : {command.CsvFile, command.ReportFile}) {
        int errorNumber = 0;
        if (!target.empty() && !CanReplaceFile(target, &errorNumber))
            return Fail(program,
                        QStringLiteral("не удалось записать файл %1: %2")
                            .arg(ShownFileName(target), Reason(TSaveStep::WriteFile, errorNumber)),
                        kBadArgumentsStatus);
    }

    const QDateTime now = QDateTime::currentDateTime();
    TResults results;
    RunShowingProgress(
        [&](TCalcProgress& progress) {
            results = CalculateChain(*chain, TimeOfDayText(now.time(), QLocale()).toStdString(), &progress);
        },
        QStringLiteral("идет расчет цепочки"), program);
    if (const std::string why = WhyNotExportable(*chain, results); !why.empty())
        return Fail(program, QStringLiteral("цепочка не рассчитана: ") + QString::fromStdString(why),
                    kNoResultsStatus);

    const auto written = [&](const std::string& target, bool ok, int errorNumber) {
        if (ok) return true;
        Fail(program,
             QStringLiteral("не удалось записать файл %1: %2")
                 .arg(ShownFileName(target), Reason(TSaveStep::WriteFile, errorNumber)),
             kBadArgumentsStatus);
        return false;
    };
    if (!command.CsvFile.empty()) {
        int errorNumber = 0;
        const bool ok =
            WriteWhole([&] { return SaveChainCsv(command.CsvFile, *chain, results, &errorNumber); });
        if (!written(command.CsvFile, ok, errorNumber)) return kBadArgumentsStatus;
    }
    if (!command.ReportFile.empty()) {
        const QString name =
            ReportNameOf(command.ChainFile.empty() ? QString() : ShownFileName(command.ChainFile));
        const TReport report = MakeReport(*chain, results, name, now);
        int errorNumber = 0;
        const bool ok = WriteWhole([&] { return SaveReportPdf(command.ReportFile, report, &errorNumber); });
        if (!written(command.ReportFile, ok, errorNumber)) return kBadArgumentsStatus;
    }
    return 0;
}

} // namespace dp
