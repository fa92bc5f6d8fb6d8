#pragma once
// The folder of the recovery files for one scope: the running window keeps its recovery file there
// until the scope ends, however it ends, and in the user's state folder after it.
#include "settings/recovery.h"

#include <string>

namespace dp::test {

class ScopedRecoveryFolder {
public:
    explicit ScopedRecoveryFolder(const std::string& folder) { SetRecoveryFolder(folder); }
    ~ScopedRecoveryFolder() { SetRecoveryFolder(std::string()); }
    ScopedRecoveryFolder(const ScopedRecoveryFolder&) = delete;
    ScopedRecoveryFolder& operator=(const ScopedRecoveryFolder&) = delete;
};

} // namespace dp::test
