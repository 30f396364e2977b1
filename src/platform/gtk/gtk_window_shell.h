#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <map>
#include <string>

#include "shell/window_shell.h"

namespace ruvo::gtk {

// Windows by label, each a GtkApplicationWindow holding one WebKitWebView.
// Every operation runs on the GTK main thread.
class GtkWindowShell final : public shell::WindowShell {
public:
    // Makes the web view of a new window (its settings depend on what it shows).
    using WebViewFactory = std::function<WebKitWebView*(const shell::WindowSpec&)>;
    // Called once the window and its web view exist, to attach event handlers.
    using WindowCreated = std::function<void(const shell::WindowSpec&, GtkWindow*, WebKitWebView*)>;

    GtkWindowShell(GtkApplication* application, WebViewFactory make_web_view, WindowCreated window_created);
    ~GtkWindowShell() override;
    GtkWindowShell(const GtkWindowShell&) = delete;
    GtkWindowShell& operator=(const GtkWindowShell&) = delete;

    Status create_window(const shell::WindowSpec& spec) override;
    bool has_window(std::string_view label) const override;
    std::vector<std::string> labels() const override;
    Result<std::string> current_url(std::string_view label) const override;
    Status navigate(std::string_view label, std::string_view url) override;
    Status show(std::string_view label) override;
    Status hide(std::string_view label) override;
    Status focus(std::string_view label) override;
    Status unminimize(std::string_view label) override;
    Status close(std::string_view label) override;
    void evaluate_script(std::string_view label, std::string_view script) override;
    Status set_zoom(std::string_view label, double factor) override;
    Result<bool> is_maximized(std::string_view label) const override;
    Result<double> scale_factor(std::string_view label) const override;
    Result<shell::LogicalSize> inner_size(std::string_view label) const override;

    [[nodiscard]] GtkWindow* window(std::string_view label) const;
    [[nodiscard]] WebKitWebView* web_view(std::string_view label) const;
    [[nodiscard]] bool is_minimized(std::string_view label) const;

private:
    struct Entry {
        GtkWindow* window;  // owned by GTK as a toplevel
        WebKitWebView* web_view;
    };
    static void on_destroy(GtkWidget* widget, gpointer self);

    GtkApplication* m_application;
    WebViewFactory m_make_web_view;
    WindowCreated m_window_created;
    std::map<std::string, Entry, std::less<>> m_windows;
};

}  // namespace ruvo::gtk
