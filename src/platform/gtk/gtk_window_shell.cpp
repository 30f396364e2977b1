#include "gtk/gtk_window_shell.h"

#include "gtk/platform_web_view.h"

#include <cmath>

#include "config/identity.h"

namespace ruvo::gtk {

namespace {

Failure window_missing()
{
    return Failure{std::string(shell::MESSAGE_WINDOW_MISSING)};
}

constexpr const char* LABEL_KEY = "ruvo-window-label";

int pixels(double logical)
{
    return static_cast<int>(std::lround(logical));
}

}  // namespace

GtkWindowShell::GtkWindowShell(GtkApplication* application, WebViewFactory make_web_view, WindowCreated window_created)
    : m_application(application)
    , m_make_web_view(std::move(make_web_view))
    , m_window_created(std::move(window_created))
{
}

GtkWindowShell::~GtkWindowShell()
{
    for (auto& [label, entry] : m_windows)
        g_signal_handlers_disconnect_by_data(entry.window, this);
}

Status GtkWindowShell::create_window(const shell::WindowSpec& spec)
{
    if (has_window(spec.label))
        return Failure{"Une fenêtre « " + spec.label + " » existe déjà."};
    WebKitWebView* view = m_make_web_view(spec);
    if (view == nullptr)
        return Failure{"Fenêtre impossible à créer."};

    GtkWindow* window = GTK_WINDOW(gtk_application_window_new(m_application));
    // The application's menu bar, unless the desktop shows it itself.
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), TRUE);
    gtk_window_set_title(window, spec.title.c_str());
    gtk_window_set_icon_name(window, std::string(config::APPLICATION_ID).c_str());
    gtk_window_set_default_size(window, pixels(spec.size.width), pixels(spec.size.height));
    // The minimum applies to the page area, as the window's inner size.
    gtk_widget_set_size_request(GTK_WIDGET(view), pixels(spec.minimum_size.width), pixels(spec.minimum_size.height));
    gtk_window_set_child(window, GTK_WIDGET(view));
    if (spec.maximized)
        gtk_window_maximize(window);

    g_object_set_data_full(G_OBJECT(window), LABEL_KEY, g_strdup(spec.label.c_str()), g_free);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
    m_windows.emplace(spec.label, Entry{window, view});

    if (m_window_created)
        m_window_created(spec, window, view);
    // A view handed over already loading its address keeps its load; an
    // empty address leaves the loading to the caller.
    if (!spec.url.empty() && g_strcmp0(webkit_web_view_get_uri(view), spec.url.c_str()) != 0)
        webkit_web_view_load_uri(view, spec.url.c_str());
    if (spec.shown)
        gtk_window_present(window);
    return ok();
}

void GtkWindowShell::on_destroy(GtkWidget* widget, gpointer self)
{
    auto* shell = static_cast<GtkWindowShell*>(self);
    const char* label = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), LABEL_KEY));
    if (label == nullptr)
        return;
    auto it = shell->m_windows.find(std::string_view(label));
    if (it != shell->m_windows.end() && GTK_WIDGET(it->second.window) == widget)
        shell->m_windows.erase(it);
}

bool GtkWindowShell::has_window(std::string_view label) const
{
    return m_windows.contains(label);
}

std::vector<std::string> GtkWindowShell::labels() const
{
    std::vector<std::string> all;
    for (const auto& [label, entry] : m_windows)
        all.push_back(label);
    return all;
}

GtkWindow* GtkWindowShell::window(std::string_view label) const
{
    auto it = m_windows.find(label);
    return it == m_windows.end() ? nullptr : it->second.window;
}

WebKitWebView* GtkWindowShell::web_view(std::string_view label) const
{
    auto it = m_windows.find(label);
    return it == m_windows.end() ? nullptr : it->second.web_view;
}

Result<std::string> GtkWindowShell::current_url(std::string_view label) const
{
    WebKitWebView* view = web_view(label);
    if (view == nullptr)
        return window_missing();
    // A window whose first document never committed shows no page at all,
    // whatever address it was last asked to load.
    const char* uri = webkit_web_view_get_uri(view);
    return std::string(uri != nullptr && has_committed_document(view) ? uri : "");
}

Status GtkWindowShell::navigate(std::string_view label, std::string_view url)
{
    WebKitWebView* view = web_view(label);
    if (view == nullptr)
        return window_missing();
    webkit_web_view_load_uri(view, std::string(url).c_str());
    return ok();
}

Status GtkWindowShell::show(std::string_view label)
{
    GtkWindow* target = window(label);
    if (target == nullptr)
        return window_missing();
    gtk_widget_set_visible(GTK_WIDGET(target), TRUE);
    return ok();
}

Status GtkWindowShell::hide(std::string_view label)
{
    GtkWindow* target = window(label);
    if (target == nullptr)
        return window_missing();
    gtk_widget_set_visible(GTK_WIDGET(target), FALSE);
    return ok();
}

Status GtkWindowShell::focus(std::string_view label)
{
    GtkWindow* target = window(label);
    if (target == nullptr)
        return window_missing();
    gtk_window_present(target);
    return ok();
}

Status GtkWindowShell::unminimize(std::string_view label)
{
    GtkWindow* target = window(label);
    if (target == nullptr)
        return window_missing();
    gtk_window_unminimize(target);
    return ok();
}

Status GtkWindowShell::close(std::string_view label)
{
    GtkWindow* target = window(label);
    if (target == nullptr)
        return window_missing();
    gtk_window_close(target);
    return ok();
}

void GtkWindowShell::evaluate_script(std::string_view label, std::string_view script)
{
    WebKitWebView* view = web_view(label);
    if (view == nullptr)
        return;
    webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

Status GtkWindowShell::set_zoom(std::string_view label, double factor)
{
    WebKitWebView* view = web_view(label);
    if (view == nullptr)
        return window_missing();
    webkit_web_view_set_zoom_level(view, factor);
    return ok();
}

Result<bool> GtkWindowShell::is_maximized(std::string_view label) const
{
    GtkWindow* target = window(label);
    if (target == nullptr)
        return window_missing();
    return static_cast<bool>(gtk_window_is_maximized(target));
}

bool GtkWindowShell::is_minimized(std::string_view label) const
{
    GtkWindow* target = window(label);
    if (target == nullptr)
        return false;
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(target));
    if (surface == nullptr || !GDK_IS_TOPLEVEL(surface))
        return false;
    return (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
}

Result<double> GtkWindowShell::scale_factor(std::string_view label) const
{
    GtkWindow* target = window(label);
    if (target == nullptr)
        return window_missing();
    return static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(target)));
}

// The window's inside, menu bar included: the size a window is created with,
// so that what the close handling stores comes back unchanged.
Result<shell::LogicalSize> GtkWindowShell::inner_size(std::string_view label) const
{
    GtkWindow* target = window(label);
    if (target == nullptr)
        return window_missing();
    double scale = gtk_widget_get_scale_factor(GTK_WIDGET(target));
    return shell::LogicalSize{gtk_widget_get_width(GTK_WIDGET(target)) * scale,
                              gtk_widget_get_height(GTK_WIDGET(target)) * scale};
}

}  // namespace ruvo::gtk
