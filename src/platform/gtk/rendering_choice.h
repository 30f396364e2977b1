#pragma once

#include <webkit/webkit.h>

#include "app/rendering.h"

namespace ruvo::gtk {

// Decides the drawing path once, before the first window is realised: the
// user's RUVO_RENDERING when set, else the GL renderer of the display. The
// software path makes GTK draw with cairo (unless GSK_RENDERER is set).
app::RenderingPath choose_rendering_path();

// The web engine follows the same path: no compositing on the software one.
void apply_rendering_path(WebKitWebView* view);

}  // namespace ruvo::gtk
