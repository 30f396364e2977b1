#include "gtk/media_permissions.h"

#include <memory>
#include <string>

#include "gtk/gobject_ptr.h"

namespace ruvo::gtk {

namespace {

std::string question(bool audio, bool video, bool display)
{
    if (display)
        return "Ruvo souhaite partager votre écran avec les participants.";
    if (audio && video)
        return "Ruvo souhaite utiliser votre microphone et votre caméra.";
    if (video)
        return "Ruvo souhaite utiliser votre caméra.";
    return "Ruvo souhaite utiliser votre microphone.";
}

bool is_platform_page(WebKitWebView* web_view, const url::Origin& platform_origin)
{
    const char* uri = webkit_web_view_get_uri(web_view);
    auto page = url::Url::parse(uri != nullptr ? uri : "");
    return page && page->origin() == platform_origin;
}

}  // namespace

bool MediaPermissions::handle(WebKitWebView* web_view, const url::Origin& platform_origin,
                              WebKitPermissionRequest* request)
{
    if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        // Device names only, for the meeting's device pickers.
        if (is_platform_page(web_view, platform_origin))
            webkit_permission_request_allow(request);
        else
            webkit_permission_request_deny(request);
        return true;
    }
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request))
        return false;
    if (!is_platform_page(web_view, platform_origin)) {
        webkit_permission_request_deny(request);
        return true;
    }
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    Kind kind{static_cast<bool>(webkit_user_media_permission_is_for_audio_device(media)),
              static_cast<bool>(webkit_user_media_permission_is_for_video_device(media)),
              static_cast<bool>(webkit_user_media_permission_is_for_display_device(media))};
    if (auto known = m_answers.find(kind); known != m_answers.end()) {
        if (known->second)
            webkit_permission_request_allow(request);
        else
            webkit_permission_request_deny(request);
        return true;
    }
    ask(web_view, kind, request);
    return true;
}

void MediaPermissions::ask(WebKitWebView* web_view, Kind kind, WebKitPermissionRequest* request)
{
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(web_view));
    GtkWindow* parent = root != nullptr && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* dialog = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                               question(kind.audio, kind.video, kind.display).c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                             "Votre choix vaut jusqu’à la fermeture de Ruvo.");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Refuser", GTK_RESPONSE_REJECT, "Autoriser", GTK_RESPONSE_ACCEPT,
                           nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_window_set_title(GTK_WINDOW(dialog), "Ruvo");

    struct Pending {
        MediaPermissions* owner;
        Kind kind;
        GObjectPtr<WebKitPermissionRequest> request;
    };
    auto* pending = new Pending{this, kind, retain(request)};
    g_signal_connect_data(dialog, "response",
                          G_CALLBACK(+[](GtkWidget* widget, int response, gpointer data) {
                              auto* waiting = static_cast<Pending*>(data);
                              bool allowed = response == GTK_RESPONSE_ACCEPT;
                              // Closing the dialog refuses this time only.
                              if (response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT)
                                  waiting->owner->m_answers[waiting->kind] = allowed;
                              if (allowed)
                                  webkit_permission_request_allow(waiting->request.get());
                              else
                                  webkit_permission_request_deny(waiting->request.get());
                              gtk_window_destroy(GTK_WINDOW(widget));
                          }),
                          pending, [](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, GConnectFlags{});
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace ruvo::gtk
