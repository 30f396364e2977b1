#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "attention/attention.h"

namespace ruvo::gtk {

// Turns the page titles of platform windows into the window's title, the
// launcher badge, the window's urgency and desktop notifications.
class AttentionNotifier {
public:
    explicit AttentionNotifier(GApplication* application);
    AttentionNotifier(const AttentionNotifier&) = delete;
    AttentionNotifier& operator=(const AttentionNotifier&) = delete;

    // Follows the title of `view`, shown in `window`, for as long as the view lives.
    void watch(GtkWindow* window, WebKitWebView* view);

    // The action a notification's click runs ("app." + this name).
    static constexpr const char* SHOW_ACTION = "show-platform";

private:
    static void on_title(WebKitWebView* view, GParamSpec*, gpointer self);
    void apply(GtkWindow* window, const attention::AttentionUpdate& update);
    void set_badge(const std::optional<std::int64_t>& count);

    GApplication* m_application;
    attention::Attention m_attention;
};

}  // namespace ruvo::gtk
