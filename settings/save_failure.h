#pragma once
// Why a save of the settings failed, and how the user who closed the window is told. No Qt.
#include <string>

namespace dp {

// The step of the save that failed.
enum class TSaveStep {
    ReadFile,   // the existing file, whose other lines the save keeps, could not be read
    MakeFolder, // the user's folder for the file could not be made
    WriteFile,  // the new content could not replace the file
};

struct TSaveFailure {
    std::string path; // the settings file (empty: no folder of the user's was found for it)
    TSaveStep step = TSaveStep::WriteFile;
    int error = 0; // the errno value
    bool operator==(const TSaveFailure&) const = default;
};

// The reason of a failure in Russian, as it follows "Причина: " ("на диске нет места").
std::string SaveFailureReason(const TSaveFailure& failure);

// Why a file could not be read, in Russian, as it follows "Причина: ": a folder, no regular file, or the
// reason of the errno value.
std::string ReadFailureReason(int error);

// The message for the user (UTF-8; a carriage return starts each further line): that the settings
// were not saved, the file between straight double quotes, and the reason.
std::string SaveFailureMessage(const TSaveFailure& failure);

} // namespace dp
