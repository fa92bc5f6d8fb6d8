// The feeding plan of a line beside the main window: "План питания…" opens the plan window for the line
// last opened (or for the working chain taken as a line); a chain of the plan becomes the working chain
// through ChangeInputs, as one undo step, and the caption says where it came from. The plan's settings
// live in the settings file with the window's.
#include "app/Main.h"

#include "controls/dialogs.h"
#include "controls/event_guard.h"
#include "controls/window_frame.h"
#include "plan/plan_window.h"
#include "settings/chain_file.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A chain as a line: its sections in order, a length known where the resistance comes from it.
dp::TLine LineOfChain(const dp::TChainInputs& chain) {
    dp::TLine line;
    line.Sections.reserve(chain.Regs.size());
    for (const dp::TRegInputs& r : chain.Regs) line.Sections.push_back({.Reg = r, .LengthKnown = !r.RR_ENT});
    return line;
}

} // namespace

void TForm1::PlanKey(QObject*) {
    if (lastLine_) {
        ShowPlan(*lastLine_, lastLineName_, lastLineFile_);
        return;
    }
    ShowPlan(LineOfChain(Inputs()), ReportChainName(), ChainFile());
}

void TForm1::ShowPlan(const dp::TLine& line, const QString& name, const QString& file) {
    if (planWindow_ == nullptr) {
        dp::TPlanWindowLink link{
            .OpenChain =
                [this](const dp::TChainInputs& inputs, const QString& stepText, const QString& origin) {
                    // The step first: a fault of its calculation is thrown after the painting.
                    RememberChainOrigin(origin, QString(), inputs);
                    struct TCaption {
                        TForm1* Form;
                        ~TCaption() { Form->UpdateCaption(); }
                    } caption{this};
                    ChangeInputs(inputs, stepText);
                },
            .SettingsChanged = [this](const dp::TPlanSettings& settings) { planSettings_ = settings; },
            .OpenLine = [this] { OpenLineClick(this); },
            .ExportFolder = [this] { return ExportDir.isEmpty() ? StartDir : ExportDir; },
            .Exported = [this](const QString& folder) { ExportDir = folder; },
            .Saved = [](const QString& path, bool saved,
                        int error) { TellSaved(path, saved, error, QString::fromUtf8(dp::kAppTitle)); },
        };
        planWindow_ = new dp::TPlanWindow(std::move(link), this);
        dp::PlaceBesideOwner(*planWindow_, *this);
    }
    // The line planned is the one "План питания…" shows again.
    lastLine_ = line;
    lastLineName_ = name;
    lastLineFile_ = file;
    planWindow_->SetSettings(PlanSettings());
    planWindow_->SetLine(line, name, file);
    planWindow_->show();
    planWindow_->raise();
    planWindow_->activateWindow();
}

void TForm1::OpenLineClick(QObject*) {
    QWidget* parent = planWindow_ != nullptr && planWindow_->isVisible() ? static_cast<QWidget*>(planWindow_)
                                                                         : static_cast<QWidget*>(this);
    const QString start = lastLineFile_.isEmpty() ? StartDir : QFileInfo(lastLineFile_).absolutePath();
    const std::optional<QString> path = dp::Dialogs().ChooseFileToOpen(
        parent,
        {.Caption = QStringLiteral("Открыть линию"),
         .Start = start,
         .Filter = QStringLiteral("Цепочки ДП (*.%1);;Все файлы (*)").arg(QLatin1String(dp::kChainExtension)),
         .DefaultSuffix = {}});
    if (!path) return;
    const QString absolute = QFileInfo(*path).absoluteFilePath();
    const dp::TChainRead read = dp::ReadChainFile(QFile::encodeName(absolute).toStdString());
    if (read.Fault != dp::TChainFault::None) {
        dp::Dialogs().MessageBox(QString::fromStdString(dp::ChainOpenMessage(absolute.toStdString(), read)),
                                 QString::fromUtf8(dp::kAppTitle), dp::TMsgIcon::Warning);
        return;
    }
    ShowPlan(LineOfChain(read.Chain), QFileInfo(absolute).fileName(), absolute);
}
