#include "settings/recent_chains.h"

#include "settings/profile/profile.h"

#include <algorithm>

namespace dp {

std::string RecentChainKey(int n) {
    return "File" + std::to_string(n);
}

bool CanRememberChain(const std::string& path) {
    // A value of blanks at the ends is written in quotes and comes back whole; line breaks cannot be
    // written at all.
    return !path.empty() && path.size() <= kMaxValueLength &&
           path.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::vector<std::string> WithRecentChain(std::vector<std::string> list, const std::string& path) {
    if (!CanRememberChain(path)) return list;
    list = WithoutRecentChain(std::move(list), path);
    list.insert(list.begin(), path);
    if (list.size() > static_cast<size_t>(kMaxRecentChains)) list.resize(kMaxRecentChains);
    return list;
}

std::vector<std::string> WithoutRecentChain(std::vector<std::string> list, const std::string& path) {
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    return list;
}

} // namespace dp
