#pragma once
// File names as the system gives them: bytes, which need not be UTF-8 (a name written under another
// locale), kept as they are from the command line to the system call. No Qt.
#include <string>

namespace dp {

// The path made absolute from the current folder and cleaned of "." and ".." parts and doubled
// slashes (lexically: links are not followed); the path itself when the current folder is unknown.
std::string AbsolutePath(const std::string& path);

} // namespace dp
