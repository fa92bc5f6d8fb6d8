#include "app/headless.h"

#include "app/uTimes.h"
#include "output/chain_csv.h"
#include "output/exported_chain.h"
#include "output/report.h"
#include "settings/app_settings.h"
#include "settings/chain_file.h"
#include "settings/save_failure.h"
#include "util/atomic_file.h"
#include "util/uStrUtils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QStringList>
#include <QTime>

#include <cerrno>
#include <cstdio>
#include <string>

namespace dp {

namespace {

std::string Encoded(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString Reason(TSaveStep step, int error) {
    return QString::fromStdString(SaveFailureReason({.path = {}, .step = step, .error = error}));
}

// The toolkit's own messages (an offscreen platform may note what it lacks) are kept back: a run that
// succeeds prints nothing, one that fails prints them after its own message.
QStringList* heldMessages = nullptr;

void HoldMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (heldMessages != nullptr) heldMessages->append(text);
}

int Fail(const QString& program, const QString& text, int status) {
    std::fputs((program + QStringLiteral(": ") + text + u'\n').toLocal8Bit().constData(), stderr);
    if (heldMessages != nullptr)
        for (const QString& m : *heldMessages) std::fputs((m + u'\n').toLocal8Bit().constData(), stderr);
    return status;
}

} // namespace

std::optional<TChainInputs> ReadChainForExport(const QString& path, QString* error) {
    const TChainRead read = ReadChainFile(Encoded(path));
    if (read.Fault == TChainFault::None) return read.Chain;
    *error = QStringLiteral("не удалось открыть файл цепочки %1: %2")
                 .arg(path, QString::fromStdString(ChainFaultReason(read)));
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
    // As at start-up: the solver needs a chain.
    if (record.Chain.Regs.empty()) record.Chain.Regs.resize(1);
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

    QString error;
    const std::optional<TChainInputs> chain = command.ChainFile.isEmpty()
                                                  ? ReadWorkingChain(&error)
                                                  : ReadChainForExport(command.ChainFile, &error);
    if (!chain) return Fail(program, error, kBadArgumentsStatus);

    // Nothing is written unless every file asked for can be.
    for (const QString& target : {command.CsvFile, command.ReportFile}) {
        int errorNumber = 0;
        if (!target.isEmpty() && !CanReplaceFile(Encoded(target), &errorNumber))
            return Fail(program,
                        QStringLiteral("не удалось записать файл %1: %2")
                            .arg(target, Reason(TSaveStep::WriteFile, errorNumber)),
                        kBadArgumentsStatus);
    }

    const QDateTime now = QDateTime::currentDateTime();
    const TResults results = CalculateChain(*chain, TimeOfDayText(now.time(), QLocale()).toStdString());
    if (const std::string why = WhyNotExportable(*chain, results); !why.empty())
        return Fail(program, QStringLiteral("цепочка не рассчитана: ") + QString::fromStdString(why),
                    kNoResultsStatus);

    const auto written = [&](const QString& target, bool ok, int errorNumber) {
        if (ok) return true;
        Fail(program,
             QStringLiteral("не удалось записать файл %1: %2")
                 .arg(target, Reason(TSaveStep::WriteFile, errorNumber)),
             kBadArgumentsStatus);
        return false;
    };
    if (!command.CsvFile.isEmpty()) {
        int errorNumber = 0;
        const bool ok = SaveChainCsv(Encoded(command.CsvFile), *chain, results, &errorNumber);
        if (!written(command.CsvFile, ok, errorNumber)) return kBadArgumentsStatus;
    }
    if (!command.ReportFile.isEmpty()) {
        const QString name = command.ChainFile.isEmpty() ? QStringLiteral("Рабочая цепочка")
                                                         : QFileInfo(command.ChainFile).completeBaseName();
        int errorNumber = 0;
        const bool ok =
            SaveReportPdf(Encoded(command.ReportFile), MakeReport(*chain, results, name, now), &errorNumber);
        if (!written(command.ReportFile, ok, errorNumber)) return kBadArgumentsStatus;
    }
    return 0;
}

} // namespace dp
