// The feeding plan of a line beside the main window: "План питания…" opens the plan window for the line
// last opened (or for the working chain taken as a line); a chain of the plan becomes the working chain
// through ChangeInputs, as one undo step, and the caption says where it came from. The plan's settings
// live in the settings file with the window's.
#include "app/Main.h"

#include "controls/dialogs.h"
#include "controls/event_guard.h"
#include "controls/window_frame.h"
#include "document/disk_names.h"
#include "plan/plan_window.h"
#include "settings/chain_file.h"
#include "settings/recent_chains.h"
#include "settings/survey_file.h"
#include "util/file_path.h"
#include "util/uStrUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// What the user should know of a survey that was read: columns not read.
QString SurveyNotes(const dp::TSurvey& survey) {
    QStringList notes;
    if (!survey.Unknown.empty()) {
        QStringList names;
        for (const std::string& n : survey.Unknown)
            names << QStringLiteral("«") + QString::fromStdString(n) + QStringLiteral("»");
        notes << QStringLiteral("Не прочитаны столбцы, которые не названы как столбцы цепочки: ") +
                     names.join(QStringLiteral(", ")) + u'.';
    }
    return notes.join(u'\r');
}

} // namespace

std::optional<QString> TForm1::OpenSurveyFile(const std::string& path, bool show) {
    const std::string absolute = dp::AbsolutePath(path);
    const QString shown = dp::FromDisk(absolute);
    const QString name = QFileInfo(shown).fileName();
    const dp::TSurveyRead read = dp::ReadSurveyFile(absolute);
    if (read.Fault != dp::TSurveyFault::None) {
        if (read.Fault == dp::TSurveyFault::Missing && recentChains_)
            recentChains_ = dp::WithoutRecentChain(*recentChains_, absolute);
        const QString message = QString::fromStdString(dp::SurveyOpenMessage(shown.toStdString(), read));
        if (show) dp::ShowMessage(message, dp::TMsgIcon::Warning);
        return message;
    }
    recentChains_ = dp::WithRecentChain(recentChains_.value_or(std::vector<std::string>()), absolute);
    const QString notes = SurveyNotes(read.Survey);
    const auto tell = [&] {
        if (!notes.isEmpty() && show) dp::ShowMessage(notes, dp::TMsgIcon::Information);
    };
    const std::optional<dp::TChainInputs> chain = dp::ChainOfSurvey(read.Survey, Inputs());
    if (!chain) {
        // Longer than a chain: its plan, the working chain unchanged.
        ShowPlan(read.Survey.Line, name, absolute);
        tell();
        return std::nullopt;
    }
    // Its exports are named after it, never as the survey itself.
    RememberChainOrigin(name, QFileInfo(shown).completeBaseName() + QStringLiteral("_цепочка"), absolute,
                        *chain);
    struct TCaption {
        TForm1* Form;
        ~TCaption() { Form->UpdateCaption(); }
    } caption{this};
    ChangeInputs(*chain, QStringLiteral("Открытие таблицы участков «%1»").arg(name));
    tell();
    return std::nullopt;
}

void TForm1::PlanKey(QObject*) {
    if (lastLine_) {
        ShowPlan(*lastLine_, lastLineName_, lastLineFile_);
        return;
    }
    ShowPlan(dp::LineOf(Inputs()), ReportChainName(), chainFile_);
}

void TForm1::ShowPlan(const dp::TLine& line, const QString& name, const std::string& file) {
    if (planWindow_ == nullptr) {
        dp::TPlanWindowLink link{
            .OpenChain =
                [this](const dp::TChainInputs& inputs, const QString& stepText, const QString& origin,
                       const QString& exportBase) {
                    // A fault of the step's calculation is thrown after the painting, the caption set.
                    RememberChainOrigin(origin, exportBase, lastLineFile_, inputs);
                    struct TCaption {
                        TForm1* Form;
                        ~TCaption() { Form->UpdateCaption(); }
                    } caption{this};
                    ChangeInputs(inputs, stepText);
                },
            .SettingsChanged = [this](const dp::TPlanSettings& settings) { planSettings_ = settings; },
            .OpenLine = [this] { OpenLineClick(this); },
            .Exports = [this]() -> dp::TExportQuestion& { return exports_; },
            .OwnFiles = [this] { return OwnFiles(); },
        };
        planWindow_ = new dp::TPlanWindow(std::move(link), this);
        dp::PlaceBesideOwner(*planWindow_, *this);
    }
    // The line planned is the one "План питания…" shows again.
    lastLine_ = line;
    lastLineName_ = name;
    lastLineFile_ = file;
    planWindow_->SetSettings(PlanSettings());
    planWindow_->SetLine(line, name, dp::FromDisk(file));
    planWindow_->show();
    planWindow_->raise();
    planWindow_->activateWindow();
}

void TForm1::OpenLineClick(QObject*) {
    QWidget* parent = planWindow_ != nullptr && planWindow_->isVisible() ? static_cast<QWidget*>(planWindow_)
                                                                         : static_cast<QWidget*>(this);
    const QString start =
        lastLineFile_.empty() ? StartDir : QFileInfo(dp::FromDisk(lastLineFile_)).absolutePath();
    const std::optional<QString> path =
        dp::Dialogs().ChooseFileToOpen(parent, {.Caption = QStringLiteral("Открыть линию"),
                                                .Start = start,
                                                .Filter = OpenFileFilter(),
                                                .DefaultSuffix = {}});
    if (!path) return;
    const std::string absolute = dp::AbsolutePath(dp::OnDisk(*path));
    const QString shown = dp::FromDisk(absolute);
    const QString name = QFileInfo(shown).fileName();
    // A chain file is a line of its chain; anything else is read as a table of sections.
    const dp::TChainRead chain = dp::ReadChainFile(absolute);
    if (chain.Fault == dp::TChainFault::None) {
        ShowPlan(dp::LineOf(chain.Chain), name, absolute);
        return;
    }
    const dp::TSurveyRead read = dp::ReadSurveyFile(absolute);
    if (read.Fault != dp::TSurveyFault::None) {
        const std::string message = chain.Fault == dp::TChainFault::NotAChain
                                        ? dp::SurveyOpenMessage(shown.toStdString(), read)
                                        : dp::ChainOpenMessage(shown.toStdString(), chain);
        dp::ShowMessage(QString::fromStdString(message), dp::TMsgIcon::Warning);
        return;
    }
    ShowPlan(read.Survey.Line, name, absolute);
    if (const QString notes = SurveyNotes(read.Survey); !notes.isEmpty())
        dp::ShowMessage(notes, dp::TMsgIcon::Information);
}
