#pragma once
// The program's command line: what it asks for, read before any window or display is opened.
//     raschet-dp [ФАЙЛ]            the window, with a chain file opened
//     raschet-dp --help | --version
// The toolkit's own options (-platform NAME, -style NAME, -reverse, ...) are left to the toolkit.
#include <QString>
#include <QStringList>

namespace dp {

struct TCommandLine {
    enum class TAction { Window, Help, Version, Error };
    TAction Action = TAction::Window;
    QString ChainFile; // an existing file to open, absolute; empty: none given
    QString Message;   // for Help and Version the text for standard output, for Error the one for
                       // standard error (in Russian, naming the program and the argument)
};

// Reads the arguments (the program's name first).
TCommandLine ParseCommandLine(const QStringList& arguments);

// The exit status of a command line that was not understood, or of a file that is not there.
inline constexpr int kBadArgumentsStatus = 2;

} // namespace dp
