#include "gtk/launcher_context.h"

#include "gtk/local_scheme.h"

namespace ruvo::gtk {

namespace {

// Above this, the launcher's web process starts releasing memory; it is never
// killed for it. The page itself needs a fraction of it.
constexpr guint LAUNCHER_MEMORY_LIMIT_MB = 96;

}  // namespace

GObjectPtr<WebKitWebContext> create_launcher_context()
{
    WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure, LAUNCHER_MEMORY_LIMIT_MB);
    webkit_memory_pressure_settings_set_kill_threshold(pressure, 0);
    auto context = adopt(
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", pressure, nullptr)));
    webkit_memory_pressure_settings_free(pressure);
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_local_scheme(context.get());
    return context;
}

void trim_launcher_view(WebKitWebView* view)
{
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_page_cache(settings, FALSE);
    webkit_settings_set_enable_webgl(settings, FALSE);
    webkit_settings_set_enable_webaudio(settings, FALSE);
}

}  // namespace ruvo::gtk
