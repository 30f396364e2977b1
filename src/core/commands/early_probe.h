#pragma once

// The launcher checks the active server once its page has loaded; with
// automatic opening, the same probe can start as soon as the program does.
// The launcher's check then takes that answer instead of waiting for a new
// probe: the order (check, then opening) stays the launcher's.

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

    // Starts probing `server` on a thread of its own.
    void start(const url::Url& server, int timeout_seconds, Probe probe);

    // The early answer for this server and time-out, once (waiting for it if
    // it is still under way); nothing when there is none or it is stale.
    [[nodiscard]] std::optional<probe::Diagnostic> take(const url::Url& server, int timeout_seconds);

private:
    std::mutex m_mutex;
    std::string m_key;
    std::chrono::steady_clock::time_point m_started;
    std::shared_future<probe::Diagnostic> m_answer;
};

}  // namespace ruvo::commands
