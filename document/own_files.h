#pragma once
// The files the work on screen came from (the chain file, the line's table of sections), which nothing
// written out of the program may replace: a plan written over the line it was planned from would lose
// the survey. Compared as files, whatever names them (a link, another spelling of a folder). No Qt.
#include <optional>
#include <string>
#include <vector>

namespace dp {

enum class TOwnFileKind {
    Chain, // a chain file, opened or saved
    Line,  // a table of sections: a line planned, or the survey a chain was read from
};

struct TOwnFile {
    TOwnFileKind Kind = TOwnFileKind::Chain;
    std::string Path; // its name on disk
    bool operator==(const TOwnFile&) const = default;
};

// What would replace it, for the words of a refusal.
enum class TOutputKind { Plan, Table, Report, ReportOrTable, Chain };

// The own file that target is (the same file on disk, or the same name where neither exists yet); none
// when it is none of them.
std::optional<TOwnFile> OwnFileAt(const std::string& target, const std::vector<TOwnFile>& own);

// Why the file cannot be replaced, in Russian, as it follows "Причина: " or the program's name on the
// command line: "файл линии нельзя заменить планом".
std::string OwnFileRefusal(TOwnFileKind kind, TOutputKind output);

} // namespace dp
