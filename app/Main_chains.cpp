// Chain files in the window: opening and saving through the file dialogs, the recent chain files, a
// file dropped onto the window or handed over by another start of the program, and the caption that
// names the file.
#include "app/Main.h"

#include "controls/dialogs.h"
#include "controls/event_guard.h"
#include "controls/memo.h"
#include "settings/chain_file.h"
#include "settings/recent_chains.h"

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

std::string OnDisk(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString FromDisk(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

void ShowWarning(const QString& message) {
    dp::Dialogs().MessageBox(message, QStringLiteral("Warning"), dp::TMsgIcon::Warning);
}

// A folder as the user reads it: the home folder as "~".
QString ShownFolder(const QString& folder) {
    const QString home = QDir::homePath();
    if (folder == home) return QStringLiteral("~");
    if (folder.startsWith(home + u'/')) return u'~' + folder.mid(home.size());
    return folder;
}

} // namespace

QStringList TForm1::RecentChains() const {
    QStringList list;
    if (recentChains_)
        for (const std::string& path : *recentChains_) list.append(FromDisk(path));
    return list;
}

void TForm1::OpenChainClick(QObject*) {
    // The folder of the chain last used; the start-up folder before any.
    QString start = StartDir;
    if (!chainFile_.isEmpty())
        start = QFileInfo(chainFile_).absolutePath();
    else if (!RecentChains().isEmpty())
        start = QFileInfo(RecentChains().first()).absolutePath();
    const std::optional<QString> path =
        dp::Dialogs().ChooseFileToOpen(this, {.Caption = QStringLiteral("Открыть цепочку"),
                                              .Start = start,
                                              .Filter = ChainFilter(),
                                              .DefaultSuffix = {}});
    if (path) OpenChainFile(*path);
}

void TForm1::SaveChainAsClick(QObject*) {
    const QString start = !chainFile_.isEmpty()
                              ? chainFile_
                              : StartDir + QStringLiteral("/Цепочка.") + QLatin1String(dp::kChainExtension);
    const std::optional<QString> path =
        dp::Dialogs().ChooseFileToSave(this, {.Caption = QStringLiteral("Сохранить цепочку как"),
                                              .Start = start,
                                              .Filter = ChainFilter(),
                                              .DefaultSuffix = QLatin1String(dp::kChainExtension)});
    if (path) SaveChainFile(*path);
}

std::optional<QString> TForm1::OpenChainFile(const QString& path, bool show) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const dp::TChainRead read = dp::ReadChainFile(OnDisk(absolute));
    if (read.Fault != dp::TChainFault::None) {
        // A recent chain that is gone leaves the list; one that cannot be read now may come back.
        if (read.Fault == dp::TChainFault::Missing && recentChains_)
            recentChains_ = dp::WithoutRecentChain(*recentChains_, OnDisk(absolute));
        const QString message = QString::fromStdString(dp::ChainOpenMessage(absolute.toStdString(), read));
        if (show) ShowWarning(message);
        return message;
    }
    RememberChainFile(absolute, read.Chain);
    ChangeInputs(read.Chain, QStringLiteral("Открытие цепочки «%1»").arg(QFileInfo(absolute).fileName()));
    UpdateCaption();
    return std::nullopt;
}

bool TForm1::SaveChainFile(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const dp::TChainInputs inputs = Inputs();
    if (const std::optional<dp::TSaveFailure> failure = dp::WriteChainFile(OnDisk(absolute), inputs)) {
        ShowWarning(QString::fromStdString(dp::ChainSaveMessage(absolute.toStdString(), *failure)));
        return false;
    }
    RememberChainFile(absolute, inputs);
    UpdateCaption();
    return true;
}

void TForm1::RememberChainOrigin(const QString& origin, const QString& exportBase,
                                 const dp::TChainInputs& inputs) {
    chainFile_.clear();
    chainOrigin_ = origin;
    exportBase_ = exportBase;
    chainFileInputs_ = inputs;
}

void TForm1::RememberChainFile(const QString& path, const dp::TChainInputs& inFile) {
    chainFile_ = path;
    chainFileInputs_ = inFile;
    chainOrigin_.clear();
    exportBase_.clear();
    recentChains_ = dp::WithRecentChain(recentChains_.value_or(std::vector<std::string>()), OnDisk(path));
}

void TForm1::UpdateCaption() {
    if (chainFile_.isEmpty() && chainOrigin_.isEmpty()) {
        setWindowTitle(QString::fromUtf16(kCaption));
        setWindowModified(false);
        return;
    }
    // "[*]" marks the place of the toolkit's mark of a changed document; a name may hold it literally.
    QString name = chainFile_.isEmpty() ? chainOrigin_ : QFileInfo(chainFile_).fileName();
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(QString::fromUtf16(kCaption) + QStringLiteral(" — ") + name + QStringLiteral("[*]"));
    setWindowModified(Inputs() != chainFileInputs_);
}

void TForm1::FillRecentMenu(QMenu& menu) {
    menu.clear();
    const QStringList recent = RecentChains();
    for (qsizetype i = 0; i < recent.size(); ++i) {
        const QFileInfo file(recent[i]);
        QString name = file.fileName();
        name.replace(u'&', QStringLiteral("&&"));
        QString folder = ShownFolder(file.absolutePath());
        folder.replace(u'&', QStringLiteral("&&"));
        QAction* entry = menu.addAction(QStringLiteral("&%1 %2 (%3)").arg(i + 1).arg(name, folder));
        entry->setToolTip(recent[i]);
        const QString path = recent[i];
        connect(entry, &QAction::triggered, this,
                [this, path] { dp::RunGuarded([&] { OpenChainFile(path); }); });
    }
    if (recent.isEmpty()) menu.addAction(QStringLiteral("Нет недавних цепочек"))->setEnabled(false);
    menu.addSeparator();
    QAction* clear = menu.addAction(QStringLiteral("Очистить список"));
    clear->setEnabled(!recent.isEmpty());
    connect(clear, &QAction::triggered, this, [this] { recentChains_ = std::vector<std::string>(); });
}

// ---- Another start of the program ----

bool TForm1::TakeOtherStart(const QString& chainFile) {
    if (closed_) return false;
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    if (!chainFile.isEmpty()) {
        // Opened from the event loop: the other start is answered first, whatever the file gives.
        handedOver_.append(chainFile);
        QTimer::singleShot(0, this, [this] { OpenHandedOverChains(); });
    }
    return true;
}

void TForm1::OpenHandedOverChains() {
    if (handedOver_.isEmpty() || closed_) return;
    // Not under a dialog, a menu or the progress window: what they were opened for would then work on
    // a chain that changed under them.
    if (QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr) {
        QTimer::singleShot(kHandOverRetryMs, this, [this] { OpenHandedOverChains(); });
        return;
    }
    const QStringList files = std::exchange(handedOver_, QStringList());
    for (const QString& file : files) dp::RunGuarded([&] { OpenChainFile(file); });
}

// ---- A chain file dropped onto the window ----

std::optional<QString> TForm1::DroppedChainFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) return std::nullopt;
    return urls.first().toLocalFile();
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
    const std::optional<QString> file = DroppedChainFile(event->mimeData());
    if (!file) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Opened after the drop has ended, so that the program that dragged it is not kept waiting by a
    // message about the file.
    handedOver_.append(*file);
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
