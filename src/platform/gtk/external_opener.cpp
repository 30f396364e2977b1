#include "gtk/external_opener.h"

#include <gio/gio.h>

#include <string>

#include "navigation/navigation_policy.h"

namespace ruvo::gtk {

void open_external(std::string_view serialized_url)
{
    if (navigation::decide_external(serialized_url) != navigation::ExternalOutcome::Open)
        return;
    std::string address(serialized_url);
    // Fire and forget: a missing handler is not an error the user can act on.
    g_app_info_launch_default_for_uri_async(address.c_str(), nullptr, nullptr, nullptr, nullptr);
}

}  // namespace ruvo::gtk
