/*
 * Asks where to save an export and writes it there. Ask proposes a path in the last export's
 * folder (or the start-up folder), remembers the chosen folder, then hands over to Write. Write
 * refuses any of the work's own files, naming it; otherwise it runs the writer under a wait cursor
 * and reports the outcome: a failure in a warning box, a success through the request's Say. The
 * errno overload of TellNotSaved turns the error into words through SaveFailureReason.
 */
#include "document/export_question.h"

#include "controls/dialogs.h"
#include "document/disk_names.h"
#include "settings/save_failure.h"

#include <QApplication>
#include <QFileInfo>

namespace dp {

TWaitCursor::TWaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TWaitCursor::~TWaitCursor() {
    QApplication::restoreOverrideCursor();
}

bool TExportQuestion::Ask(const TExportRequest& request, const TExportWriter& write) {
    const std::optional<QString> name = Dialogs().ChooseFileToSave(
        request.Window, {.Caption = request.Caption,
                         .Start = Folder() + u'/' + request.BaseName + u'.' + request.Suffix,
                         .Filter = request.Filter,
                         .DefaultSuffix = request.Suffix});
    if (!name) return false;
    // The folder is kept before writing, so even a refused or failed write proposes this folder
    // next time.
    lastFolder_ = QFileInfo(*name).absolutePath();
    return Write(*name, request, write);
}

bool TExportQuestion::Write(const QString& path, const TExportRequest& request, const TExportWriter& write) {
    const std::string target = OnDisk(path);
    if (const std::optional<TOwnFile> own = OwnFileAt(target, request.Own)) {
        TellNotSaved(path, QString::fromStdString(OwnFileRefusal(own->Kind, request.Output)) +
                               QStringLiteral(" (это файл «") + FromDisk(own->Path) + QStringLiteral("»)"));
        return false;
    }
    int error = 0;
    bool saved = false;
    {
        const TWaitCursor wait;
        saved = write(target, &error);
    }
    if (!saved) {
        TellNotSaved(path, error);
        return false;
    }
    // Say may be empty, and then a success is reported nowhere.
    if (request.Say) request.Say(QStringLiteral("Файл сохранен: ") + path);
    return true;
}

void TellNotSaved(const QString& path, const QString& reason) {
    ShowMessage(QStringLiteral("Файл не сохранен:\r\"") + path + QStringLiteral("\"\rПричина: ") + reason +
                    u'.',
                TMsgIcon::Warning);
}

void TellNotSaved(const QString& path, int error) {
    TellNotSaved(path, QString::fromStdString(
                           SaveFailureReason({.path = {}, .step = TSaveStep::WriteFile, .error = error})));
}

} // namespace dp
