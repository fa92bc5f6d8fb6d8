#pragma once
// One question for the exports of every window: the file proposed (the folder of the last export, a
// name of the work's own), the save dialog over the window the export was asked from, the files the
// work came from refused by name in a message box, whatever link or spelling names them, the wait
// cursor while the file is made, and the outcome: a file written said on the asking window's status
// line, which takes no key, one not written in a message box, which cannot be missed.
#include "document/own_files.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace dp {

// The wait cursor while the guard lives.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// An export asked for in a window.
struct TExportRequest {
    QWidget* Window = nullptr; // where it was asked: the dialog opens over it
    QString Caption;           // the save dialog's: "Сохранить таблицу цепочки"
    QString Filter;            // "Таблица CSV (*.csv)"
    QString Suffix;            // "csv"
    TOutputKind Output = TOutputKind::Table;
    QString BaseName;          // the name proposed, without its suffix
    std::vector<TOwnFile> Own; // the files the work came from, which it may not replace
    // Says that a file was written, on the status line of the window it was asked from.
    std::function<void(const QString& text)> Say;
};

// Writes the export to path (its name on disk): true when written, else false with the errno value in
// *error.
using TExportWriter = std::function<bool(const std::string& path, int* error)>;

class TExportQuestion {
public:
    // startFolder: the folder proposed before the first export (the start-up folder).
    explicit TExportQuestion(std::function<QString()> startFolder) : startFolder_(std::move(startFolder)) {}
    // The folder proposed: the last export's, else the start-up folder.
    QString Folder() const { return lastFolder_.isEmpty() ? startFolder_() : lastFolder_; }
    // Asks for the file, proposing Folder()/BaseName.Suffix, and writes it as Write does. True when
    // written.
    bool Ask(const TExportRequest& request, const TExportWriter& write);
    // Writes path (as a file dialog gives it): a file the work came from is refused in a message box
    // that names it and nothing is written; else it is made under the wait cursor and the outcome said.
    bool Write(const QString& path, const TExportRequest& request, const TExportWriter& write);

private:
    std::function<QString()> startFolder_;
    QString lastFolder_;
};

// Tells, in a message box that cannot be missed, that path was not written and why (reason follows
// "Причина: ").
void TellNotSaved(const QString& path, const QString& reason);
// The same for the errno value of a failed write.
void TellNotSaved(const QString& path, int error);

} // namespace dp
