#include "navigation/deep_link_route.h"

#include <array>
#include <utility>

#include "module/module.h"
#include "navigation/allowed_paths.h"
#include "common/utf8.h"
#include "url/url.h"

namespace ruvo::navigation {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 4> LEGACY_PREFIXES = {{
    {"/meet/applications/", "/ruvo/applications/"},
    {"/meet/code/", "/ruvo/code/"},
    {"/meet/", "/ruvo/reunion/"},
    {"/team/", "/ruvo/"},
}};


std::string rewrite_legacy_prefix(std::string value)
{
    for (const auto& [legacy, current] : LEGACY_PREFIXES) {
        if (value.starts_with(legacy))
            return std::string(current) + value.substr(legacy.size());
    }
    return value;
}

bool is_acceptable_route(std::string_view route)
{
    if (route.empty() || route.front() != '/')
        return false;
    if (route.size() > 1 && route[1] == '/')
        return false;
    if (route.find('\\') != std::string_view::npos || utf8::has_control_character(route))
        return false;
    // The rule holds for the path the window will load: dot segments and
    // their percent-encoded forms are resolved as the URL parser does.
    static const url::Url base = *url::Url::parse("https://route.invalid/");
    auto resolved = url::Url::parse(route, &base);
    return resolved && resolved->pathname() != "/" && is_allowed_path(resolved->pathname());
}

}  // namespace

std::optional<std::string> route_from_link(std::string_view link)
{
    auto parsed = url::Url::parse(link);
    if (!parsed)
        return std::nullopt;
    bool our_scheme = false;
    for (std::string_view scheme : module::DEEP_LINK_SCHEMES)
        our_scheme = our_scheme || parsed->scheme() == scheme;
    if (!our_scheme || !parsed->host() || parsed->host()->serialize() != "open" || !parsed->query())
        return std::nullopt;

    for (auto& [key, value] : url::parse_form_urlencoded(*parsed->query())) {
        if (key != "path")
            continue;
        std::string route = rewrite_legacy_prefix(std::move(value));
        if (!is_acceptable_route(route))
            return std::nullopt;
        return route;
    }
    return std::nullopt;
}

}  // namespace ruvo::navigation
