#pragma once
// The program's command line: what it asks for, read before any window or display is opened.
//     raschet-dp [ФАЙЛ]            the window, with a chain file opened
//     raschet-dp [--report ОТЧЕТ.pdf] [--csv ТАБЛИЦА.csv] [ФАЙЛ]
//                                  no window: the report and the CSV table of the chain file, or of
//                                  the working chain kept in the settings
//     raschet-dp --plan ПЛАН [--format csv|pdf] [--max-voltage В] [--rating 75|150] [--choke 24|16]
//                [--both-ways] [--anywhere] [--power-margin %] [--current-margin %] ЛИНИЯ
//                                  no window: the feeding plan of a line (a table of sections or a
//                                  chain file), as a report or a CSV table (by --format, else by the
//                                  file's suffix)
//     raschet-dp --variants ВАРИАНТЫ.csv [--max-voltage В] [--anywhere] [--power-margin %]
//                [--current-margin %] ЛИНИЯ
//                                  no window: the line planned for every rating, choke and feeding
//     raschet-dp --help | --version
// The toolkit's own options (-platform NAME, -style NAME, -reverse, ...) are left to the toolkit.
// File names are kept as the bytes the system gave (they need not be UTF-8).
#include "calc/plan.h"
#include "document/disk_names.h"

#include <QString>

#include <string>
#include <vector>

namespace dp {

struct TCommandLine {
    enum class TAction { Window, Help, Version, Error, Export };
    TAction Action = TAction::Window;
    std::string ChainFile;  // an existing file to open, absolute; empty: none given
    std::string ReportFile; // Export: the PDF report to write, absolute; empty: none asked for
    std::string CsvFile;    // Export: the CSV table to write, absolute; empty: none asked for
    std::string PlanFile;   // Export: the plan of ChainFile to write, absolute; empty: none
    bool PlanAsPdf = false; // the plan as a PDF report (else a CSV table)
    std::string
        VariantsFile;   // Export: the variants of ChainFile's plan to write (CSV), absolute; empty: none
    TPlanSettings Plan; // the plan's settings: the defaults, or as the options give them
    QString Message;    // for Help and Version the text for standard output, for Error the one for
                        // standard error (in Russian, naming the program and the argument)
};

// Reads the arguments (the program's name first), as argv holds them.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// A file name for the user's eyes (document/disk_names.h).
inline QString ShownFileName(const std::string& path) {
    return FromDisk(path);
}

// The exit status of a command line that was not understood, or of a file that is not there.
inline constexpr int kBadArgumentsStatus = 2;

} // namespace dp
