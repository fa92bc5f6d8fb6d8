#pragma once
// The list of the chain files last opened or saved, kept in the settings file in a section of its own
// ([RecentChains], keys File1 ... File8), which older versions of the program leave alone. No Qt.
#include <string>
#include <vector>

namespace dp {

inline constexpr int kMaxRecentChains = 8;
inline constexpr const char kRecentChainsSection[] = "RecentChains";

// The key of place n (from 1) of the list: "File1" ... "File8".
std::string RecentChainKey(int n);

// Whether a path can be kept in the settings file and read back unchanged: not empty, no line break
// or NUL, and no longer than a value the file gives back.
bool CanRememberChain(const std::string& path);

// The list with path first, once, and at most kMaxRecentChains long; a path that cannot be kept
// leaves the list as it was.
std::vector<std::string> WithRecentChain(std::vector<std::string> list, const std::string& path);
// The list without path.
std::vector<std::string> WithoutRecentChain(std::vector<std::string> list, const std::string& path);

} // namespace dp
