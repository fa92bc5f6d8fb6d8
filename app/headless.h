#pragma once
// The program without a window: the report and the CSV table of a chain, and the feeding plan of a
// line, written for scripts that check many lines. Needs no display (the toolkit runs on its offscreen
// platform inside); prints nothing on success.
#include "app/command_line.h"
#include "calc/chain_inputs.h"
#include "calc/progress.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace dp {

// The exit status when the chain was read but its calculation gives no results to write (a fault of
// the arithmetic, or a supply voltage of 0 V or below).
inline constexpr int kNoResultsStatus = 1;

// A chain file's chain (path: its name on disk), read as the window opens it (settings/chain_file.h),
// or the chain of a table of sections (settings/survey_file.h) of up to MaxRegs sections, the source's
// values it does not give taken from the working chain. Nothing when the file is neither or cannot be
// read, or holds more sections than a chain, with the reason in *error (Russian, naming the file).
std::optional<TChainInputs> ReadChainForExport(const std::string& path, QString* error);

// The working chain: the settings file's, read as the window reads it at start-up (a missing file or
// key gives the defaults). Nothing when the file exists but cannot be read, with the reason in *error.
std::optional<TChainInputs> ReadWorkingChain(QString* error);

// The exit status of a run ended by a signal is this plus the signal's number, as a shell reports a
// command a signal killed: 130 for SIGINT (Ctrl+C), 143 for SIGTERM.
inline constexpr int kSignalStatusBase = 128;

// Writes what the command line asks for (command.Action is Export) and returns the exit status: 0,
// kNoResultsStatus, or kBadArgumentsStatus for a chain that cannot be read or a file that cannot be
// written, each with a message on standard error that starts with the program's name. A calculation
// that runs longer than a second shows its progress on standard error. SIGINT and SIGTERM end the run
// at once (a file being written is finished first) with kSignalStatusBase plus the signal.
// With command.PlanFile or VariantsFile, the plan of the line or its variants instead
// (app/headless_plan.cpp).
int RunHeadless(const TCommandLine& command, const QString& program, char decimalSeparator);

// The pieces of a run without a window that the plan's run shares:
// the message on standard error (the program's name first, the toolkit's messages held back after
// it), returning status;
int HeadlessFail(const QString& program, const QString& text, int status);
// work on a worker thread, its progress on standard error once it has run a second ("what: n %");
// an exception of work is thrown here;
void RunShowingProgress(const std::function<void(TCalcProgress&)>& work, const QString& what,
                        const QString& program);
// a file written by write, whole before a signal ends the run;
bool WriteWhole(const std::function<bool()>& write);
// the plan of command.ChainFile into command.PlanFile (or its variants into command.VariantsFile): 0,
// kNoResultsStatus when the line has no plan (why on standard error), or kBadArgumentsStatus for a
// line that cannot be read or a file that cannot be written.
int WritePlan(const TCommandLine& command, const QString& program);

} // namespace dp
