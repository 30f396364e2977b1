#include "commands/early_probe.h"

#include <memory>
#include <thread>

namespace ruvo::commands {

namespace {

std::string key_of(const url::Url& server, int timeout_seconds)
{
    return server.href() + " " + std::to_string(timeout_seconds);
}

}  // namespace

void EarlyProbe::start(const url::Url& server, int timeout_seconds, Probe probe, std::function<void()> answered)
{
    auto promise = std::make_shared<std::promise<probe::Diagnostic>>();
    {
        std::lock_guard lock(m_mutex);
        m_key = key_of(server, timeout_seconds);
        m_started = std::chrono::steady_clock::now();
        m_answer = promise->get_future().share();
    }
    std::thread([promise, server, timeout_seconds, probe = std::move(probe), answered = std::move(answered)] {
        promise->set_value(probe(server, timeout_seconds));
        if (answered)
            answered();
    }).detach();
}

bool EarlyProbe::holds(const url::Url& server, int timeout_seconds) const
{
    return m_answer.valid() && m_key == key_of(server, timeout_seconds)
           && std::chrono::steady_clock::now() - m_started <= FRESH_FOR;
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
