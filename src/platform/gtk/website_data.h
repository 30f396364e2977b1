#pragma once

#include <webkit/webkit.h>

#include <string>
#include <vector>

#include "gtk/gobject_ptr.h"

namespace ruvo::gtk {

// The network session of every web view: the platform's sign-in (cookies in
// SQLite), storage and service workers under the user's data folder, the HTTP
// cache under the cache folder, both readable by the user alone.
[[nodiscard]] GObjectPtr<WebKitNetworkSession> create_persistent_session();

// Removes the cookies and stored data kept for `host`. The engine groups its
// records by registrable domain: a record another saved server (`kept_hosts`)
// still falls under is left alone.
void forget_website_data(WebKitNetworkSession* session, const std::string& host, std::vector<std::string> kept_hosts);

}  // namespace ruvo::gtk
