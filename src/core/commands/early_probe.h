#pragma once

// The launcher checks the active server once its page has loaded; with
// automatic opening, the same probe can start as soon as the program does.
// The launcher's check then takes that answer instead of waiting for a new
// probe.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "probe/diagnostic.h"
#include "settings/settings.h"
#include "url/url.h"

namespace ruvo::commands {

// The server checked as soon as the program starts: the active one, when
// the platform opens by itself.
[[nodiscard]] std::optional<url::Url> early_check_server(const settings::Settings& settings);

class EarlyProbe {
public:
    using Probe = std::function<probe::Diagnostic(const url::Url& server, int timeout_seconds)>;

    // An answer older than this is not handed out: the launcher probes again.
    static constexpr std::chrono::seconds FRESH_FOR{15};

    // Starts probing `server` on a thread of its own.
    void start(const url::Url& server, int timeout_seconds, Probe probe);

    // Whether any probe was started.
    [[nodiscard]] bool started();

    // Whether a probe of this server with this time-out was started and can still serve.
    [[nodiscard]] bool started_for(const url::Url& server, int timeout_seconds);

    // Called once the started probe has answered: on its thread, or at once
    // on the caller's when the answer is already in.
    void when_answered(std::function<void()> answered);

    // The answer, if it is in, fresh and not yet taken; it stays to be taken.
    [[nodiscard]] std::optional<probe::Diagnostic> ready(const url::Url& server, int timeout_seconds);

    // The early answer for this server and time-out, once (waiting for it if
    // it is still under way); nothing when there is none or it is stale.
    [[nodiscard]] std::optional<probe::Diagnostic> take(const url::Url& server, int timeout_seconds);

private:
    // Shared with the probe's thread, which may outlive this object.
    struct Completion {
        std::mutex mutex;
        bool answered = false;
        std::function<void()> then;
    };

    [[nodiscard]] bool holds(const url::Url& server, int timeout_seconds) const;

    std::mutex m_mutex;
    std::string m_key;
    std::chrono::steady_clock::time_point m_started;
    std::shared_future<probe::Diagnostic> m_answer;
    std::shared_ptr<Completion> m_completion;
};

}  // namespace ruvo::commands
