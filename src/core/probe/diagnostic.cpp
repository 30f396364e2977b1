#include "probe/diagnostic.h"

namespace ruvo::probe {

nlohmann::ordered_json to_json(const Diagnostic& diagnostic)
{
    nlohmann::ordered_json json;
    json["url"] = diagnostic.url;
    json["address_ok"] = diagnostic.address_ok;
    json["web_ok"] = diagnostic.web_ok;
    json["backend_ok"] = diagnostic.backend_ok;
    json["latency_ms"] = diagnostic.latency_ms;
    json["message"] = diagnostic.message;
    return json;
}

Diagnostic failed_diagnostic(std::string url, std::string_view message)
{
    return Diagnostic{std::move(url), false, false, false, 0, std::string(message)};
}

}  // namespace ruvo::probe
