#include "gtk/rendering_choice.h"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "gtk/gobject_ptr.h"

namespace ruvo::gtk {

namespace {

app::RenderingPath chosen_path = app::RenderingPath::Hardware;

// The renderer string of a GL context on the display; nothing without GL.
std::optional<std::string> gl_renderer()
{
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return std::nullopt;
    auto context = adopt(gdk_display_create_gl_context(display, nullptr));
    if (!context || !gdk_gl_context_realize(context.get(), nullptr))
        return std::nullopt;
    gdk_gl_context_make_current(context.get());
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::optional<std::string> name;
    if (renderer != nullptr)
        name = renderer;
    gdk_gl_context_clear_current();
    return name;
}

}  // namespace

app::RenderingPath choose_rendering_path()
{
    const char* forced = g_getenv(std::string(app::RENDERING_VARIABLE).c_str());
    auto path = app::forced_rendering(forced != nullptr ? std::optional<std::string_view>(forced) : std::nullopt);
    chosen_path = path ? *path : app::rendering_for_gl(gl_renderer());
    if (chosen_path == app::RenderingPath::Software)
        g_setenv("GSK_RENDERER", "cairo", FALSE);
    return chosen_path;
}

void apply_rendering_path(WebKitWebView* view)
{
    if (chosen_path == app::RenderingPath::Software)
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace ruvo::gtk
