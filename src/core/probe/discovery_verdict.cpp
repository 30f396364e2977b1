#include "probe/discovery_verdict.h"

#include <nlohmann/json.hpp>

namespace ruvo::probe {

namespace {

bool is_true(const nlohmann::json& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

bool names_tavi_web(const nlohmann::json& object)
{
    auto it = object.find("service");
    if (it == object.end() || !it->is_string())
        return false;
    const auto& service = it->get_ref<const std::string&>();
    return service == "tavi-web" || service == "tovi-web";
}

}  // namespace

Diagnostic request_failed(std::string url, FailureKind kind)
{
    std::string_view message = kind == FailureKind::TimedOut    ? MESSAGE_TIMED_OUT
                               : kind == FailureKind::Connection ? MESSAGE_UNREACHABLE
                                                                 : MESSAGE_SECURE_CONNECTION_FAILED;
    return Diagnostic{std::move(url), true, false, false, 0, std::string(message)};
}

Diagnostic discovery_verdict(std::string url, bool success_status, const std::optional<std::string_view>& body,
                             std::uint64_t latency_ms)
{
    Diagnostic diagnostic{std::move(url), true, false, false, latency_ms, {}};
    nlohmann::json answer = body ? nlohmann::json::parse(body->begin(), body->end(), nullptr, /*allow_exceptions=*/false)
                                 : nlohmann::json(nlohmann::json::value_t::discarded);
    if (answer.is_discarded()) {
        diagnostic.message = MESSAGE_NO_DISCOVERY;
        return diagnostic;
    }
    // A value that is not an object has none of the keys.
    bool object = answer.is_object();
    if (!object || !names_tavi_web(answer) || !is_true(answer, "reachable")) {
        diagnostic.message = MESSAGE_NOT_TAVI_WEB;
        return diagnostic;
    }
    diagnostic.web_ok = true;
    if (!is_true(answer, "backend_reachable") || !success_status) {
        diagnostic.message = MESSAGE_BACKEND_DOWN;
        return diagnostic;
    }
    diagnostic.backend_ok = true;
    std::string ms = std::to_string(latency_ms);
    diagnostic.message = latency_ms <= SLOW_LATENCY_MS ? "Connexion vérifiée en " + ms + " ms."
                                                       : "Connexion vérifiée, mais lente (" + ms + " ms).";
    return diagnostic;
}

}  // namespace ruvo::probe
