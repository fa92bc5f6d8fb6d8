#pragma once
// The most memory a piece of work takes above what the process held before it: the kernel's high-water
// mark of the resident set (VmHWM), reset before the work (clear_refs 5), less the resident set before.
// Linux only; 0 where /proc does not tell.
#include <fstream>
#include <string>

namespace dp::bench {

inline long StatusKilobytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ':';
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    return 0;
}

// Megabytes the work took at its peak above the resident set before it.
template <class Work> double PeakMegabytesOf(Work&& work) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKilobytes("VmRSS");
    work();
    const long peak = StatusKilobytes("VmHWM");
    return peak > before ? (peak - before) / 1024.0 : 0.0;
}

} // namespace dp::bench
