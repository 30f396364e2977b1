#pragma once

#include <webkit/webkit.h>

#include "app/app_state.h"

namespace ruvo::gtk {

// Saves every download of the platform's pages into the user's download
// folder under a name that replaces nothing, with notices in the page.
void attach_download_handler(WebKitNetworkSession* session, app::DownloadRegistry& registry);

}  // namespace ruvo::gtk
