#include "gtk/attention_notifier.h"

#include <string>

#include "config/identity.h"
#include "gtk/gobject_ptr.h"
#include "gtk/urgency_hint.h"

namespace ruvo::gtk {

namespace {

constexpr const char* WINDOW_KEY = "ruvo-attention-window";
constexpr const char* LAUNCHER_ENTRY_PATH = "/org/tavi/ruvo/desktop/LauncherEntry";
constexpr guint INFORMATIONAL_URGENCY_SECONDS = 3;

void set_urgency(GtkWindow* window, bool urgent)
{
    set_urgency_hint(window, urgent);
}

// Critical attention lasts until the user comes to the window.
void request_attention(GtkWindow* window, attention::AttentionKind kind)
{
    if (kind == attention::AttentionKind::None)
        return;
    set_urgency(window, true);
    if (kind == attention::AttentionKind::Critical) {
        g_signal_connect(window, "notify::is-active", G_CALLBACK(+[](GtkWindow* self, GParamSpec*, gpointer) {
                             if (!gtk_window_is_active(self))
                                 return;
                             set_urgency(self, false);
                             g_signal_handlers_disconnect_by_data(self, reinterpret_cast<gpointer>(&set_urgency));
                         }),
                         reinterpret_cast<gpointer>(&set_urgency));
        return;
    }
    g_timeout_add_seconds_full(
        G_PRIORITY_DEFAULT, INFORMATIONAL_URGENCY_SECONDS,
        [](gpointer data) -> gboolean {
            auto* weak = static_cast<GWeakRef*>(data);
            auto target = adopt(static_cast<GtkWindow*>(g_weak_ref_get(weak)));
            // A call's attention, asked for meanwhile, is not cut short.
            if (target && g_signal_handler_find(target.get(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                                reinterpret_cast<gpointer>(&set_urgency)) == 0)
                set_urgency(target.get(), false);
            return G_SOURCE_REMOVE;
        },
        [] (GtkWindow* target) {
            auto* weak = g_new0(GWeakRef, 1);
            g_weak_ref_init(weak, target);
            return static_cast<gpointer>(weak);
        }(window),
        [](gpointer data) {
            g_weak_ref_clear(static_cast<GWeakRef*>(data));
            g_free(data);
        });
}

}  // namespace

AttentionNotifier::AttentionNotifier(GApplication* application)
    : m_application(application)
{
}

void AttentionNotifier::watch(GtkWindow* window, WebKitWebView* view)
{
    g_object_set_data(G_OBJECT(view), WINDOW_KEY, window);
    g_signal_connect(view, "notify::title", G_CALLBACK(on_title), this);
}

void AttentionNotifier::on_title(WebKitWebView* view, GParamSpec*, gpointer self)
{
    auto* notifier = static_cast<AttentionNotifier*>(self);
    auto* window = static_cast<GtkWindow*>(g_object_get_data(G_OBJECT(view), WINDOW_KEY));
    if (window == nullptr)
        return;
    const char* title = webkit_web_view_get_title(view);
    bool focused = gtk_window_is_active(window);
    notifier->apply(window, attention::on_title_changed(notifier->m_attention, title != nullptr ? title : "", focused));
}

void AttentionNotifier::apply(GtkWindow* window, const attention::AttentionUpdate& update)
{
    set_badge(update.badge);
    gtk_window_set_title(window, update.window_title.c_str());
    request_attention(window, update.attention);
    // Without a session bus there is no one to notify.
    if (!update.notification || g_application_get_dbus_connection(m_application) == nullptr)
        return;
    auto notification = adopt(g_notification_new(update.notification->title.c_str()));
    g_notification_set_body(notification.get(), update.notification->body.c_str());
    bool call = update.attention == attention::AttentionKind::Critical;
    g_notification_set_priority(notification.get(),
                                call ? G_NOTIFICATION_PRIORITY_URGENT : G_NOTIFICATION_PRIORITY_NORMAL);
    std::string action = std::string("app.") + SHOW_ACTION;
    g_notification_set_default_action(notification.get(), action.c_str());
    g_application_send_notification(m_application, call ? "call" : "unread", notification.get());
}

// The Unity launcher entry, read by the docks of GNOME, KDE Plasma, Budgie and others.
void AttentionNotifier::set_badge(const std::optional<std::int64_t>& count)
{
    GDBusConnection* bus = g_application_get_dbus_connection(m_application);
    if (bus == nullptr)
        return;
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count.value_or(0)));
    g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count.has_value()));
    std::string application_uri = "application://" + std::string(config::APPLICATION_ID) + ".desktop";
    g_dbus_connection_emit_signal(bus, nullptr, LAUNCHER_ENTRY_PATH, "com.canonical.Unity.LauncherEntry", "Update",
                                  g_variant_new("(sa{sv})", application_uri.c_str(), &properties), nullptr);
}

}  // namespace ruvo::gtk
