#pragma once
// The design answers of a chain, found on a thread of their own so that the table never waits for
// them: each search is bounded to a few milliseconds, but three of them after every edit would still
// be felt while typing. The latest request wins; the answers arrive on the thread of the context.
#include "calc/chain_inputs.h"
#include "calc/design.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QObject;

namespace dp {

class TDesignWorker {
public:
    using TAnswered = std::function<void(const TChainInputs& inputs, const TDesignAnswers& answers)>;

    // answered runs on context's thread, for each request that was searched.
    TDesignWorker(QObject* context, TAnswered answered);
    // Waits for a search under way; its answers are not delivered.
    ~TDesignWorker();
    TDesignWorker(const TDesignWorker&) = delete;
    TDesignWorker& operator=(const TDesignWorker&) = delete;

    // Searches the answers for these inputs; a request still waiting is replaced.
    void Request(const TChainInputs& inputs);

private:
    void Run();

    QObject* context_;
    TAnswered answered_;
    std::mutex mutex_;
    std::optional<TChainInputs> pending_;
    bool running_ = false;
    std::thread thread_;
};

} // namespace dp
