#pragma once
// Chain files: a chain and its two choices kept apart from the settings, to be opened again later or
// on another machine. A chain file holds the keys of the settings file without the window's (the
// sections COMMON and REG1 ... REGn, read and written through the same key table), so a chain file
// can also be copied in as settings, and a settings file opens as a chain. No Qt.
//
// A file is a chain when it has the section COMMON with a count of regenerators (NumRegs) that reads
// as a whole number: an INI file without it, or a file that is no INI file at all (a picture, a text),
// is not one. The count must lie between 1 and 200. Every other key that is missing or does not read
// gives the value a fresh start of the program gives it; reals are read with either decimal
// separator, so a chain written under another locale opens unchanged.
#include "calc/chain_inputs.h"
#include "settings/save_failure.h"

#include <cstdint>
#include <optional>
#include <string>

namespace dp {

// The extension of chain files, without the dot.
inline constexpr const char kChainExtension[] = "dpchain";

// Why a chain file was not opened.
enum class TChainFault {
    None,          // opened
    Missing,       // there is no such file
    Unreadable,    // the file exists but could not be read (Error holds errno)
    NotAChain,     // no section COMMON with a count of regenerators that reads as a number
    NoRegenerator, // the count is below 1
    TooMany,       // the count is above 200
};

struct TChainRead {
    TChainFault Fault = TChainFault::None;
    int Error = 0;      // errno, for Unreadable
    int32_t Count = 0;  // the count the file gives, for NoRegenerator and TooMany
    TChainInputs Chain; // the chain, when Fault is None
};

// Reads the chain file at path (in its on-disk encoding).
TChainRead ReadChainFile(const std::string& path);
// The same for the text of a file held in memory.
TChainRead ReadChainText(std::string text);

// The reason a chain was not opened, in Russian, as it follows "Причина: ".
std::string ChainFaultReason(const TChainRead& read);
// The message for the user (UTF-8; a carriage return starts each further line): that the chain was
// not opened, the file (as the user knows its name) between straight double quotes, and the reason.
std::string ChainOpenMessage(const std::string& shownPath, const TChainRead& read);

// Writes the chain into the file at path, each real with as many digits as it needs to read back as
// the same double (the settings' fifteen where they are enough). An existing chain or settings file keeps
// every other line (its window section, comments, sections of regenerators beyond the count), as the settings
// do; an existing file that is no chain is replaced whole. The file is replaced at once or not at all.
// Returns what failed, or nothing when the file was written.
std::optional<TSaveFailure> WriteChainFile(const std::string& path, const TChainInputs& chain);
// The message for a failed save: that the chain was not saved, the file and the reason.
std::string ChainSaveMessage(const std::string& shownPath, const TSaveFailure& failure);

} // namespace dp
