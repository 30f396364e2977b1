#pragma once

// The launcher checks the active server once its page has loaded; with
// automatic opening, the same probe can start as soon as the program does.
// The launcher's check then takes that answer instead of waiting for a new
// probe.

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>

#include "probe/diagnostic.h"
#include "url/url.h"

namespace ruvo::commands {

class EarlyProbe {
public:
    using Probe = std::function<probe::Diagnostic(const url::Url& server, int timeout_seconds)>;

    // An answer older than this is not handed out: the launcher probes again.
    static constexpr std::chrono::seconds FRESH_FOR{15};

    // Starts probing `server` on a thread of its own; `answered`, if given,
    // is called on that thread once the answer is in.
    void start(const url::Url& server, int timeout_seconds, Probe probe, std::function<void()> answered = {});

    // The answer, if it is in, fresh and not yet taken; it stays to be taken.
    [[nodiscard]] std::optional<probe::Diagnostic> ready(const url::Url& server, int timeout_seconds);

    // The early answer for this server and time-out, once (waiting for it if
    // it is still under way); nothing when there is none or it is stale.
    [[nodiscard]] std::optional<probe::Diagnostic> take(const url::Url& server, int timeout_seconds);

private:
    [[nodiscard]] bool holds(const url::Url& server, int timeout_seconds) const;

    std::mutex m_mutex;
    std::string m_key;
    std::chrono::steady_clock::time_point m_started;
    std::shared_future<probe::Diagnostic> m_answer;
};

}  // namespace ruvo::commands
