#pragma once

#include <webkit/webkit.h>

namespace ruvo::gtk {

// Serves the compiled-in launcher files under ruvo://app/ with the
// Content-Security-Policy of the local pages.
void register_local_scheme(WebKitWebContext* context);

}  // namespace ruvo::gtk
