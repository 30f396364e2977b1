#pragma once

#include <gtk/gtk.h>

namespace ruvo::gtk {

// The window manager's urgency hint (X11); Wayland offers GTK no such call.
void set_urgency_hint(GtkWindow* window, bool urgent);

}  // namespace ruvo::gtk
