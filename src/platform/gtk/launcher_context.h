#pragma once

#include <webkit/webkit.h>

#include "gtk/gobject_ptr.h"

namespace ruvo::gtk {

// The launcher page's engine context. The page is local and small, and once
// the platform is open it lives on in a hidden window: its web process keeps
// no page cache and no memory cache, and gives memory back early.
[[nodiscard]] GObjectPtr<WebKitWebContext> create_launcher_context();

// What the launcher's web view itself leaves out.
void trim_launcher_view(WebKitWebView* view);

}  // namespace ruvo::gtk
