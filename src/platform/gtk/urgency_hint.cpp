#include "gtk/urgency_hint.h"

// Apart from the rest: the X11 headers define macros (None, Status…) that clash with our names.
#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

namespace ruvo::gtk {

void set_urgency_hint(GtkWindow* window, bool urgent)
{
#ifdef GDK_WINDOWING_X11
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (surface != nullptr && GDK_IS_X11_SURFACE(surface))
        gdk_x11_surface_set_urgency_hint(surface, urgent ? TRUE : FALSE);
#else
    (void)window;
    (void)urgent;
#endif
}

}  // namespace ruvo::gtk
