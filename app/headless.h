#pragma once
// The program without a window: the report and the CSV table of a chain written for scripts that check
// many lines. Needs no display (the toolkit runs on its offscreen platform inside); prints nothing on
// success.
#include "app/command_line.h"
#include "calc/chain_inputs.h"

#include <QString>

#include <optional>

namespace dp {

// The exit status when the chain was read but its calculation gives no results to write (a fault of
// the arithmetic, or a supply voltage of 0 V or below).
inline constexpr int kNoResultsStatus = 1;

// A chain file's chain, read as the window opens it (settings/chain_file.h). Nothing when the file is
// no chain or cannot be read, with the reason in *error (Russian, naming the file).
std::optional<TChainInputs> ReadChainForExport(const QString& path, QString* error);

// The working chain: the settings file's, read as the window reads it at start-up (a missing file or
// key gives the defaults). Nothing when the file exists but cannot be read, with the reason in *error.
std::optional<TChainInputs> ReadWorkingChain(QString* error);

// Writes what the command line asks for (command.Action is Export) and returns the exit status: 0,
// kNoResultsStatus, or kBadArgumentsStatus for a chain that cannot be read or a file that cannot be
// written, each with a message on standard error that starts with the program's name.
int RunHeadless(const TCommandLine& command, const QString& program, char decimalSeparator);

} // namespace dp
