/*
 * OwnFileAt returns the first entry of the list that is the same file as target. OwnFileRefusal
 * builds the Russian reason from the kind of file and the kind of output that would replace it.
 */
#include "document/own_files.h"

#include "util/atomic_file.h"

namespace dp {

std::optional<TOwnFile> OwnFileAt(const std::string& target, const std::vector<TOwnFile>& own) {
    for (const TOwnFile& file : own)
        if (!file.Path.empty() && SameFile(file.Path, target)) return file;
    return std::nullopt;
}

std::string OwnFileRefusal(TOwnFileKind kind, TOutputKind output) {
    const char* noun = kind == TOwnFileKind::Line ? "файл линии" : "файл цепочки";
    const char* by = "";
    switch (output) {
    case TOutputKind::Plan:
        by = "планом";
        break;
    case TOutputKind::Table:
        by = "таблицей";
        break;
    case TOutputKind::Report:
        by = "отчетом";
        break;
    case TOutputKind::ReportOrTable:
        by = "отчетом или таблицей";
        break;
    case TOutputKind::Chain:
        by = "цепочкой";
        break;
    }
    return std::string(noun) + " нельзя заменить " + by;
}

} // namespace dp
