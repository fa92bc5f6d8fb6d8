// A search for the chains on which each design answer takes longest: chains of every kind from seeds
// (bench/design_chains.h), each answer timed once in the thread's processor time, the slowest kept and
// timed again. Not a benchmark and not a test: it prints the seeds it found, for the benchmark to time.
// Args: seconds to search (default 60), first seed (default 1).
#include "bench/design_chains.h"
#include "calc/design.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

double ThreadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

const std::array<const char*, 3> kAnswers = {"feeding voltages", "nose point", "more regenerators"};

double TimeAnswer(const dp::bench::TDesignChain& c, size_t answer) {
    const double start = ThreadMilliseconds();
    switch (answer) {
    case 0:
        dp::FindFeedingVoltages(*c.State, c.Choke, c.Is75W);
        break;
    case 1:
        dp::FindNosePoint(*c.State, c.Choke);
        break;
    default:
        dp::CountMoreRegenerators(*c.State, c.Choke, c.Is75W);
        break;
    }
    return ThreadMilliseconds() - start;
}

struct TFound {
    double Time = 0.0;
    uint64_t Seed = 0;
};

} // namespace

int main(int argc, char** argv) {
    const double budget = argc > 1 ? std::atof(argv[1]) : 60.0;
    uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    std::array<std::vector<TFound>, 3> worst;
    const auto start = std::chrono::steady_clock::now();
    long tried = 0;
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < budget) {
        const dp::bench::TDesignChain c = dp::bench::MakeDesignChain(seed);
        for (size_t a = 0; a < kAnswers.size(); ++a) {
            worst[a].push_back({TimeAnswer(c, a), seed});
            std::sort(worst[a].begin(), worst[a].end(),
                      [](const TFound& x, const TFound& y) { return x.Time > y.Time; });
            if (worst[a].size() > 5) worst[a].resize(5);
        }
        ++tried;
        ++seed;
    }
    std::printf("%ld chains tried in %.0f s; the slowest of each answer, median of 5 runs:\n", tried, budget);
    for (size_t a = 0; a < kAnswers.size(); ++a) {
        std::printf("%s:\n", kAnswers[a]);
        for (const TFound& f : worst[a]) {
            const dp::bench::TDesignChain c = dp::bench::MakeDesignChain(f.Seed);
            std::vector<double> t;
            for (int i = 0; i < 5; ++i) t.push_back(TimeAnswer(c, a));
            std::sort(t.begin(), t.end());
            std::printf("  %8.3f ms  %s\n", t[2], c.What.c_str());
        }
    }
    return 0;
}
