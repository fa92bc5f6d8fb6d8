// Chain files in the window: opening and saving through the file dialogs, the recent chain files, a
// file dropped onto the window or handed over by another start of the program, and the caption that
// names the file.
#include "app/Main.h"

#include "controls/dialogs.h"
#include "controls/event_guard.h"
#include "controls/memo.h"
#include "document/disk_names.h"
#include "settings/app_settings.h"
#include "settings/chain_file.h"
#include "settings/recent_chains.h"
#include "settings/survey_file.h"
#include "util/file_path.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace {

// The caption as designed; a chain file's name follows it once there is one.
constexpr char16_t kCaption[] = u"Расчет токов ДП";

// How often a chain handed over while a dialog is open looks again whether it may be opened.
constexpr int kHandOverRetryMs = 200;

QString ChainFilter() {
    return QStringLiteral("Цепочки ДП (*.%1);;Все файлы (*)").arg(QLatin1String(dp::kChainExtension));
}

// The name of a file without its folder.
std::string NamePart(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

void ShowWarning(const QString& message) {
    dp::ShowMessage(message, dp::TMsgIcon::Warning);
}

// A folder as the user reads it: the home folder as "~".
QString ShownFolder(const QString& folder) {
    const QString home = QDir::homePath();
    if (folder == home) return QStringLiteral("~");
    if (folder.startsWith(home + u'/')) return u'~' + folder.mid(home.size());
    return folder;
}

} // namespace

QString TForm1::OpenFileFilter() {
    return QStringLiteral("Цепочки и таблицы участков (*.%1 *.csv *.tsv *.txt);;Цепочки ДП (*.%1);;"
                          "Таблицы участков (*.csv *.tsv *.txt);;Все файлы (*)")
        .arg(QLatin1String(dp::kChainExtension));
}

QString TForm1::ChainFile() const {
    return dp::FromDisk(chainFile_);
}

QStringList TForm1::RecentChains() const {
    QStringList list;
    if (recentChains_)
        for (const std::string& path : *recentChains_) list.append(dp::FromDisk(path));
    return list;
}

void TForm1::OpenChainClick(QObject*) {
    // The folder of the chain last used; the start-up folder before any.
    QString start = StartDir;
    if (!chainFile_.empty())
        start = QFileInfo(ChainFile()).absolutePath();
    else if (!RecentChains().isEmpty())
        start = QFileInfo(RecentChains().first()).absolutePath();
    const std::optional<QString> path =
        dp::Dialogs().ChooseFileToOpen(ActionWindow(), {.Caption = QStringLiteral("Открыть цепочку"),
                                                        .Start = start,
                                                        .Filter = OpenFileFilter(),
                                                        .DefaultSuffix = {}});
    if (path) OpenChainFile(*path);
}

void TForm1::SaveChainAsClick(QObject*) {
    // The chain's own file, else a name of its own as its exports propose.
    const QString start = !chainFile_.empty() ? ChainFile()
                                              : exports_.Folder() + u'/' + ExportBaseName() + u'.' +
                                                    QLatin1String(dp::kChainExtension);
    const std::optional<QString> path =
        dp::Dialogs().ChooseFileToSave(ActionWindow(), {.Caption = QStringLiteral("Сохранить цепочку как"),
                                                        .Start = start,
                                                        .Filter = ChainFilter(),
                                                        .DefaultSuffix = QLatin1String(dp::kChainExtension)});
    if (path) SaveChainFile(*path);
}

std::optional<QString> TForm1::OpenChainFile(const QString& path, bool show) {
    return OpenChainFile(dp::OnDisk(path), show);
}

std::optional<QString> TForm1::OpenChainFile(const std::string& path, bool show) {
    const std::string absolute = dp::AbsolutePath(path);
    const dp::TChainRead read = dp::ReadChainFile(absolute);
    // A file that is no chain may be a table of sections, unless it is named as a chain.
    const bool named = absolute.ends_with(std::string(".") + dp::kChainExtension);
    if (read.Fault == dp::TChainFault::NotAChain && !named) return OpenSurveyFile(absolute, show);
    if (read.Fault != dp::TChainFault::None) {
        // A recent chain that is gone leaves the list; one that cannot be read now may come back.
        if (read.Fault == dp::TChainFault::Missing && recentChains_)
            recentChains_ = dp::WithoutRecentChain(*recentChains_, absolute);
        const QString message =
            QString::fromStdString(dp::ChainOpenMessage(dp::FromDisk(absolute).toStdString(), read));
        if (show) ShowWarning(message);
        return message;
    }
    RememberChainFile(absolute, read.Chain);
    ChangeInputs(read.Chain, QStringLiteral("Открытие цепочки «%1»").arg(dp::FromDisk(NamePart(absolute))));
    UpdateCaption();
    return std::nullopt;
}

bool TForm1::SaveChainFile(const QString& path) {
    const std::string absolute = dp::AbsolutePath(dp::OnDisk(path));
    // The chain's own file is saved again; a line's table it came from is never replaced.
    if (const std::optional<dp::TOwnFile> own = dp::OwnFileAt(absolute, OwnFiles());
        own && own->Kind == dp::TOwnFileKind::Line) {
        ShowWarning(QStringLiteral("Цепочка не сохранена в файл:\r\"") + dp::FromDisk(absolute) +
                    QStringLiteral("\"\rПричина: ") +
                    QString::fromStdString(dp::OwnFileRefusal(own->Kind, dp::TOutputKind::Chain)) +
                    QStringLiteral(" (это файл «") + dp::FromDisk(own->Path) + QStringLiteral("»)."));
        return false;
    }
    const dp::TChainInputs inputs = Inputs();
    if (const std::optional<dp::TSaveFailure> failure = dp::WriteChainFile(absolute, inputs)) {
        ShowWarning(
            QString::fromStdString(dp::ChainSaveMessage(dp::FromDisk(absolute).toStdString(), *failure)));
        return false;
    }
    RememberChainFile(absolute, inputs);
    UpdateCaption();
    return true;
}

std::vector<dp::TOwnFile> TForm1::OwnFiles() const {
    std::vector<dp::TOwnFile> own;
    if (!chainFile_.empty()) own.push_back({dp::TOwnFileKind::Chain, chainFile_});
    if (!originFile_.empty()) own.push_back({dp::TOwnFileKind::Line, originFile_});
    if (!lastLineFile_.empty()) own.push_back({dp::TOwnFileKind::Line, lastLineFile_});
    return own;
}

void TForm1::RememberChainOrigin(const QString& origin, const QString& exportBase, const std::string& file,
                                 const dp::TChainInputs& inputs) {
    chainFile_.clear();
    chainOrigin_ = origin;
    exportBase_ = exportBase;
    originFile_ = file;
    chainFileInputs_ = inputs;
}

void TForm1::RememberChainFile(const std::string& path, const dp::TChainInputs& inFile) {
    chainFile_ = path;
    chainFileInputs_ = inFile;
    chainOrigin_.clear();
    exportBase_.clear();
    originFile_.clear();
    recentChains_ = dp::WithRecentChain(recentChains_.value_or(std::vector<std::string>()), path);
}

void TForm1::NameChainFileOfStart() {
    if (!recentChains_ || recentChains_->empty()) return;
    const std::string& path = recentChains_->front();
    const dp::TChainRead read = dp::ReadChainFile(path);
    // The settings keep fifteen digits of a real, the chain file as many as it needs: the inputs equal
    // the file when they are what the settings make of it.
    if (read.Fault != dp::TChainFault::None || dp::AsSettingsKeepIt(read.Chain) != Inputs()) return;
    chainFile_ = path;
    chainFileInputs_ = Inputs();
    UpdateCaption();
}

void TForm1::UpdateCaption() {
    if (chainFile_.empty() && chainOrigin_.isEmpty()) {
        setWindowTitle(QString::fromUtf16(kCaption));
        setWindowModified(false);
        return;
    }
    // "[*]" marks the place of the toolkit's mark of a changed document; a name may hold it literally.
    QString name = chainFile_.empty() ? chainOrigin_ : dp::FromDisk(NamePart(chainFile_));
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(QString::fromUtf16(kCaption) + QStringLiteral(" — ") + name + QStringLiteral("[*]"));
    setWindowModified(Inputs() != chainFileInputs_);
}

void TForm1::FillRecentMenu(QMenu& menu) {
    menu.clear();
    const std::vector<std::string> recent = recentChains_.value_or(std::vector<std::string>());
    for (size_t i = 0; i < recent.size(); ++i) {
        const QFileInfo file(dp::FromDisk(recent[i]));
        QString name = file.fileName();
        name.replace(u'&', QStringLiteral("&&"));
        QString folder = ShownFolder(file.absolutePath());
        folder.replace(u'&', QStringLiteral("&&"));
        QAction* entry = menu.addAction(QStringLiteral("&%1 %2 (%3)").arg(i + 1).arg(name, folder));
        entry->setToolTip(file.filePath());
        connect(entry, &QAction::triggered, this,
                [this, path = recent[i]] { dp::RunGuarded([&] { OpenChainFile(path); }); });
    }
    if (recent.empty()) menu.addAction(QStringLiteral("Нет недавних цепочек"))->setEnabled(false);
    menu.addSeparator();
    QAction* clear = menu.addAction(QStringLiteral("Очистить список"));
    clear->setEnabled(!recent.empty());
    connect(clear, &QAction::triggered, this, [this] { recentChains_ = std::vector<std::string>(); });
}

// ---- Another start of the program ----

bool TForm1::TakeOtherStart(const std::string& chainFile) {
    if (closed_) return false;
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    if (!chainFile.empty()) {
        // Opened from the event loop: the other start is answered first, whatever the file gives.
        handedOver_.push_back(chainFile);
        QTimer::singleShot(0, this, [this] { OpenHandedOverChains(); });
    }
    return true;
}

void TForm1::OpenHandedOverChains() {
    if (handedOver_.empty() || closed_) return;
    // Not under a dialog, a menu or the progress window: what they were opened for would then work on
    // a chain that changed under them.
    if (QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr) {
        QTimer::singleShot(kHandOverRetryMs, this, [this] { OpenHandedOverChains(); });
        return;
    }
    const std::vector<std::string> files = std::exchange(handedOver_, std::vector<std::string>());
    for (const std::string& file : files) dp::RunGuarded([&] { OpenChainFile(file); });
}

// ---- A chain file dropped onto the window ----

std::optional<std::string> TForm1::DroppedChainFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) return std::nullopt;
    // The name's bytes, percent-encoded in the list as it came: a QUrl gives a name that is not UTF-8
    // back with its bytes replaced.
    for (const QByteArray& line : data->data(QStringLiteral("text/uri-list")).split('\n')) {
        const QByteArray uri = line.trimmed();
        if (uri.isEmpty() || uri.startsWith('#')) continue;
        if (!uri.toLower().startsWith("file://")) break;
        const qsizetype path = uri.indexOf('/', 7); // after "file://" and the host, if any
        const QByteArray host = uri.mid(7, path - 7).toLower();
        if (path < 0 || !(host.isEmpty() || host == "localhost")) break;
        return QByteArray::fromPercentEncoding(uri.mid(path)).toStdString();
    }
    return dp::OnDisk(urls.first().toLocalFile());
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (DroppedChainFile(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (DroppedChainFile(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dropEvent(QDropEvent* event) {
    const std::optional<std::string> file = DroppedChainFile(event->mimeData());
    if (!file) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Opened after the drop has ended, so that the program that dragged it is not kept waiting by a
    // message about the file.
    handedOver_.push_back(*file);
    QTimer::singleShot(0, this, [this] { OpenHandedOverChains(); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // The log takes dropped text as typed; a dropped file opens as a chain there too.
    if (MemoLog != nullptr && watched == MemoLog->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!DroppedChainFile(drop->mimeData())) break;
            if (event->type() == QEvent::Drop)
                dropEvent(drop);
            else
                drop->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
