#pragma once
// A survey file: a line's sections as a table from a spreadsheet (CSV or tab-separated text; what it
// holds and how it is read: calc/survey.h), read from the disk a block at a time, so that the memory
// it takes is that of the sections it keeps. No Qt.
#include "calc/survey.h"

#include <string>

namespace dp {

// Reads the survey file at path.
TSurveyRead ReadSurveyFile(const std::string& path);

// The reason a survey file was not read, in Russian, as it follows "Причина: ".
std::string SurveyFileFaultReason(const TSurveyRead& read);

// The message for the user (UTF-8; a carriage return starts each further line): that the survey was
// not read and nothing changed, the file (as the user knows its name) between straight double
// quotes, and the reason with the row and the column where a row was refused.
std::string SurveyOpenMessage(const std::string& shownPath, const TSurveyRead& read);

} // namespace dp
