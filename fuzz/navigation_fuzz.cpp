// Arbitrary text as a deep link and as a URL met by a platform web view:
// nothing may crash, and whatever comes out must respect the rules.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "navigation/allowed_paths.h"
#include "navigation/deep_link_route.h"
#include "navigation/navigation_policy.h"
#include "platform_window/platform_windows.h"
#include "url/url.h"

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ruvo;
    std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto route = navigation::route_from_link(text)) {
        check(route->starts_with("/") && !route->starts_with("//"));
        check(route->find('\\') == std::string::npos);
        std::string_view path = std::string_view(*route).substr(0, route->find_first_of("?#"));
        check(navigation::is_allowed_path(path) && path != "/");
        // A route always stays on the server it is resolved against.
        static const auto server = url::Url::parse("https://tavi.example/");
        auto target = platform_window::resolve_route(*server, *route);
        check(!target || target->origin() == server->origin());
    }

    static const url::Origin platform = url::Url::parse("https://tavi.example/")->origin();
    if (auto target = url::Url::parse(text)) {
        auto outcome = navigation::decide_navigation(*target, platform);
        if (outcome == navigation::NavigationOutcome::Allow)
            check(target->origin() == platform || target->href() == "about:blank");
        auto window = navigation::decide_new_window(*target, platform);
        if (window == navigation::NewWindowOutcome::OpenPopup)
            check(target->origin() == platform && navigation::is_allowed_path(target->pathname()));
        if (navigation::decide_external(target->href()) == navigation::ExternalOutcome::Open) {
            const std::string& scheme = target->scheme();
            check(scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel"
                  || scheme == "x-apple.systempreferences");
        }
    }
    (void)navigation::decide_external(text);
    return 0;
}
