#include "commands/early_probe.h"

#include <thread>

#include "address/server_address.h"

namespace ruvo::commands {

namespace {

std::string key_of(const url::Url& server, int timeout_seconds)
{
    return server.href() + " " + std::to_string(timeout_seconds);
}

}  // namespace

std::optional<url::Url> early_check_server(const settings::Settings& settings)
{
    auto active = address::active_server_address(settings.active);
    if (!settings.auto_open || !active)
        return std::nullopt;
    return *active;
}

void EarlyProbe::start(const url::Url& server, int timeout_seconds, Probe probe)
{
    auto promise = std::make_shared<std::promise<probe::Diagnostic>>();
    auto completion = std::make_shared<Completion>();
    {
        std::lock_guard lock(m_mutex);
        m_key = key_of(server, timeout_seconds);
        m_started = std::chrono::steady_clock::now();
        m_answer = promise->get_future().share();
        m_completion = completion;
    }
    std::thread([promise, completion, server, timeout_seconds, probe = std::move(probe)] {
        promise->set_value(probe(server, timeout_seconds));
        std::function<void()> then;
        {
            std::lock_guard lock(completion->mutex);
            completion->answered = true;
            then = std::move(completion->then);
        }
        if (then)
            then();
    }).detach();
}

bool EarlyProbe::holds(const url::Url& server, int timeout_seconds) const
{
    return m_answer.valid() && m_key == key_of(server, timeout_seconds)
           && std::chrono::steady_clock::now() - m_started <= FRESH_FOR;
}

bool EarlyProbe::started()
{
    std::lock_guard lock(m_mutex);
    return m_completion != nullptr;
}

bool EarlyProbe::started_for(const url::Url& server, int timeout_seconds)
{
    std::lock_guard lock(m_mutex);
    return holds(server, timeout_seconds);
}

void EarlyProbe::when_answered(std::function<void()> answered)
{
    std::shared_ptr<Completion> completion;
    {
        std::lock_guard lock(m_mutex);
        completion = m_completion;
    }
    if (!completion || !answered)
        return;
    {
        std::lock_guard lock(completion->mutex);
        if (!completion->answered) {
            completion->then = std::move(answered);
            return;
        }
    }
    answered();
}

std::optional<probe::Diagnostic> EarlyProbe::ready(const url::Url& server, int timeout_seconds)
{
    std::lock_guard lock(m_mutex);
    if (!holds(server, timeout_seconds) || m_answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return std::nullopt;
    return m_answer.get();
}

std::optional<probe::Diagnostic> EarlyProbe::take(const url::Url& server, int timeout_seconds)
{
    std::shared_future<probe::Diagnostic> answer;
    {
        std::lock_guard lock(m_mutex);
        if (!holds(server, timeout_seconds)) {
            m_answer = {};
            return std::nullopt;
        }
        answer = std::move(m_answer);
        m_answer = {};
    }
    return answer.get();
}

}  // namespace ruvo::commands
