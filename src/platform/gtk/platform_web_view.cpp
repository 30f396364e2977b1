#include "gtk/platform_web_view.h"

#include <optional>
#include <string>

#include "gtk/external_opener.h"
#include "gtk/gobject_ptr.h"
#include "gtk/media_permissions.h"
#include "gtk/page_notice.h"
#include "gtk/rendering_choice.h"
#include "navigation/load_policy.h"
#include "page/load_error_page.h"
#include "page/page_scripts.h"

namespace ruvo::gtk {

namespace {

constexpr const char* STATE_KEY = "ruvo-platform-view";
constexpr const char* LOAD_ERROR_RESOURCE = "/org/tavi/ruvo/desktop/ui/load-error.html";
constexpr const char* STYLE_TOKENS_RESOURCE = "/org/tavi/ruvo/desktop/ui/tokens.css";

struct ViewState {
    url::Origin origin;
    PlatformServices* services;
    // Until a document commits, a refused load leaves the window with nothing to show.
    bool committed = false;
};

ViewState& state_of(WebKitWebView* view)
{
    return *static_cast<ViewState*>(g_object_get_data(G_OBJECT(view), STATE_KEY));
}

navigation::NavigationKind kind_of(WebKitNavigationAction* action)
{
    using enum navigation::NavigationKind;
    switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
        return LinkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        return FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
        return BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
        return Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
        return FormResubmitted;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
        break;
    }
    return Other;
}

// Carries out what a cancelled or refused load asks for instead.
void carry_out(WebKitWebView* view, const url::Url& target, navigation::NavigationOutcome outcome)
{
    ViewState& state = state_of(view);
    using enum navigation::NavigationOutcome;
    switch (outcome) {
    case Allow:
    case Drop:
        break;
    case ShowServerSettings:
        state.services->show_settings_window(true);
        break;
    case InstallUpdate:
        if (state.services->install_pending_update)
            state.services->install_pending_update();
        break;
    case OpenExternal:
        open_external(target.href());
        break;
    case OpenMeetingExternally:
        open_external(target.href());
        show_page_notice(view, page::NoticeKind::Info, MEETING_IN_BROWSER_NOTICE);
        break;
    }
}

void refuse(WebKitWebView* view, WebKitPolicyDecision* decision, const url::Url* target,
            navigation::NavigationOutcome outcome)
{
    webkit_policy_decision_ignore(decision);
    if (target != nullptr)
        carry_out(view, *target, outcome);
    ViewState& state = state_of(view);
    if (!state.committed && state.services->nothing_to_show)
        state.services->nothing_to_show(view);
}

gboolean on_navigation(WebKitWebView* view, WebKitNavigationPolicyDecision* decision)
{
    ViewState& state = state_of(view);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    auto target = url::Url::parse(uri != nullptr ? uri : "");
    auto* policy = WEBKIT_POLICY_DECISION(decision);
    if (!target) {
        refuse(view, policy, nullptr, navigation::NavigationOutcome::Drop);
        return TRUE;
    }
    navigation::NavigationFacts facts{.kind = kind_of(action),
                                      .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE};
    auto decided = navigation::decide_request(*target, state.origin, state.services->capabilities(), facts);
    if (decided.step == navigation::RequestStep::Proceed)
        webkit_policy_decision_use(policy);
    else
        refuse(view, policy, &*target, decided.outcome);
    return TRUE;
}

std::string header_of(WebKitURIResponse* response, const char* name)
{
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* value = headers != nullptr ? soup_message_headers_get_one(headers, name) : nullptr;
    return value != nullptr ? value : "";
}

bool is_attachment(WebKitURIResponse* response)
{
    GCharPtr disposition(g_ascii_strdown(header_of(response, "Content-Disposition").c_str(), -1));
    return g_str_has_prefix(g_strchug(disposition.get()), "attachment");
}

gboolean on_response(WebKitWebView* view, WebKitResponsePolicyDecision* decision)
{
    ViewState& state = state_of(view);
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    const char* uri = webkit_uri_response_get_uri(response);
    auto* policy = WEBKIT_POLICY_DECISION(decision);
    navigation::ResponseFacts facts{
        .window_document = webkit_response_policy_decision_is_main_frame_main_resource(decision) != FALSE,
        .status = static_cast<int>(webkit_uri_response_get_status_code(response)),
        .has_content_type = !header_of(response, "Content-Type").empty(),
        .engine_can_show = webkit_response_policy_decision_is_mime_type_supported(decision) != FALSE,
        .attachment = is_attachment(response),
    };
    auto target = url::Url::parse(uri != nullptr ? uri : "");
    if (!target) {
        if (!facts.window_document)
            return FALSE;
        refuse(view, policy, nullptr, navigation::NavigationOutcome::Drop);
        return TRUE;
    }

    auto decided = navigation::decide_response(*target, state.origin, state.services->capabilities(), facts);
    switch (decided.step) {
    case navigation::ResponseStep::EngineDefault:
        return FALSE;
    case navigation::ResponseStep::Show:
        webkit_policy_decision_use(policy);
        return TRUE;
    case navigation::ResponseStep::Download:
        webkit_policy_decision_download(policy);
        return TRUE;
    case navigation::ResponseStep::Refuse:
        refuse(view, policy, &*target, decided.outcome);
        return TRUE;
    }
    return FALSE;
}

void request_new_window(WebKitWebView* view, const char* uri)
{
    ViewState& state = state_of(view);
    auto target = url::Url::parse(uri != nullptr ? uri : "");
    if (!target)
        return;
    switch (navigation::decide_new_window(*target, state.origin, state.services->capabilities())) {
    case navigation::NewWindowOutcome::OpenPopup:
        state.services->open_popup(*target, state.origin);
        break;
    case navigation::NewWindowOutcome::OpenExternal:
        carry_out(view, *target, navigation::NavigationOutcome::OpenExternal);
        break;
    case navigation::NewWindowOutcome::OpenMeetingExternally:
        carry_out(view, *target, navigation::NavigationOutcome::OpenMeetingExternally);
        break;
    }
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
        return on_navigation(view, WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        webkit_policy_decision_ignore(decision);
        request_new_window(view, webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
        return on_response(view, WEBKIT_RESPONSE_POLICY_DECISION(decision));
    }
    return FALSE;
}

// window.open() arrives here rather than as a policy decision; the web view itself never opens anything.
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer)
{
    request_new_window(view, webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    return nullptr;
}

std::optional<page::LoadFailure> failure_of(const GError* error)
{
    using enum page::LoadFailure;
    if (error == nullptr)
        return Other;
    // Loads we stopped ourselves (refused, turned into a download, replaced) are no failure.
    if (error->domain == WEBKIT_POLICY_ERROR
        || error->domain == WEBKIT_DOWNLOAD_ERROR
        || g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)
        || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return std::nullopt;
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED))
        return ConnectionRefused;
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
        return TimedOut;
    if (error->domain == G_RESOLVER_ERROR || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_HOST_NOT_FOUND))
        return HostNotFound;
    if (error->domain == G_TLS_ERROR)
        return Certificate;
    return Other;
}

void show_load_error(WebKitWebView* view, const char* failing_uri, page::LoadFailure failure)
{
    auto failing = url::Url::parse(failing_uri != nullptr ? failing_uri : "");
    if (!failing)
        return;
    GBytesPtr page_template(g_resources_lookup_data(LOAD_ERROR_RESOURCE, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
    GBytesPtr tokens(g_resources_lookup_data(STYLE_TOKENS_RESOURCE, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
    if (!page_template || !tokens)
        return;
    auto text_of = [](GBytes* bytes) {
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        return std::string_view(data, size);
    };
    std::string page = page::load_error_page(text_of(page_template.get()), text_of(tokens.get()), failure, *failing,
                                             state_of(view).origin);
    webkit_web_view_load_alternate_html(view, page.c_str(), failing->href().c_str(), nullptr);
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, const char* failing_uri, GError* error, gpointer)
{
    auto failure = failure_of(error);
    if (!failure)
        return FALSE;
    show_load_error(view, failing_uri, *failure);
    return TRUE;
}

// No way around a certificate the system does not trust: the page says so.
gboolean on_tls_failure(WebKitWebView* view, const char* failing_uri, GTlsCertificate*, GTlsCertificateFlags, gpointer)
{
    show_load_error(view, failing_uri, page::LoadFailure::Certificate);
    return TRUE;
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer)
{
    ViewState& state = state_of(view);
    return state.services->media != nullptr && state.services->media->handle(view, state.origin, request);
}

// Ctrl + wheel zooms like the zoom items; one notch, one step.
gboolean on_scroll(GtkEventControllerScroll* controller, double, double dy, gpointer view)
{
    GdkModifierType state = gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller));
    if ((state & GDK_CONTROL_MASK) == 0 || dy == 0)
        return FALSE;
    ViewState& state_of_view = state_of(WEBKIT_WEB_VIEW(view));
    if (state_of_view.services->zoom)
        state_of_view.services->zoom(menu::ZoomMode::Relative, dy < 0 ? menu::ZOOM_STEP : -menu::ZOOM_STEP);
    return TRUE;
}

// Alt+Left / Alt+Right and the mouse's back and forward buttons, as in a browser.
void add_history_controls(WebKitWebView* view)
{
    GtkEventController* shortcuts = gtk_shortcut_controller_new();
    gtk_event_controller_set_propagation_phase(shortcuts, GTK_PHASE_CAPTURE);
    auto add = [&](const char* trigger, GtkShortcutFunc go) {
        gtk_shortcut_controller_add_shortcut(
            GTK_SHORTCUT_CONTROLLER(shortcuts),
            gtk_shortcut_new(gtk_shortcut_trigger_parse_string(trigger), gtk_callback_action_new(go, nullptr, nullptr)));
    };
    add("<Alt>Left", +[](GtkWidget* widget, GVariant*, gpointer) -> gboolean {
        webkit_web_view_go_back(WEBKIT_WEB_VIEW(widget));
        return TRUE;
    });
    add("<Alt>Right", +[](GtkWidget* widget, GVariant*, gpointer) -> gboolean {
        webkit_web_view_go_forward(WEBKIT_WEB_VIEW(widget));
        return TRUE;
    });
    gtk_widget_add_controller(GTK_WIDGET(view), shortcuts);

    constexpr guint BACK_BUTTON = 8;
    constexpr guint FORWARD_BUTTON = 9;
    GtkGesture* buttons = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(buttons), 0);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(buttons), GTK_PHASE_CAPTURE);
    g_signal_connect(buttons, "pressed", G_CALLBACK(+[](GtkGestureClick* gesture, int, double, double, gpointer web_view) {
                         guint button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
                         if (button == BACK_BUTTON)
                             webkit_web_view_go_back(WEBKIT_WEB_VIEW(web_view));
                         else if (button == FORWARD_BUTTON)
                             webkit_web_view_go_forward(WEBKIT_WEB_VIEW(web_view));
                     }),
                     view);
    gtk_widget_add_controller(GTK_WIDGET(view), GTK_EVENT_CONTROLLER(buttons));

    GtkEventController* wheel = gtk_event_controller_scroll_new(
        static_cast<GtkEventControllerScrollFlags>(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL | GTK_EVENT_CONTROLLER_SCROLL_DISCRETE));
    gtk_event_controller_set_propagation_phase(wheel, GTK_PHASE_CAPTURE);
    g_signal_connect(wheel, "scroll", G_CALLBACK(on_scroll), view);
    gtk_widget_add_controller(GTK_WIDGET(view), wheel);
}

WebKitUserContentManager* platform_content_manager()
{
    // One script text for every platform web view; built once.
    static const std::string script = page::initialization_script();
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    g_autoptr(WebKitUserScript) user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, user_script);
    return manager;
}

}  // namespace

bool has_committed_document(WebKitWebView* view)
{
    auto* state = static_cast<ViewState*>(g_object_get_data(G_OBJECT(view), STATE_KEY));
    return state == nullptr || state->committed;
}

WebKitWebView* create_platform_web_view(const shell::WindowSpec& spec, PlatformServices& services,
                                        WebKitNetworkSession* session)
{
    auto manager = adopt(platform_content_manager());
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager.get(),
                                              "network-session", session, "is-controlled-by-automation",
                                              services.automation, nullptr));

    apply_rendering_path(view);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_webrtc(settings, TRUE);
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);

    auto* state = new ViewState{spec.platform_origin.value_or(url::Origin::opaque()), &services};
    g_object_set_data_full(G_OBJECT(view), STATE_KEY, state, [](gpointer data) { delete static_cast<ViewState*>(data); });
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
    add_history_controls(view);
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
    g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_failure), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* web_view, WebKitLoadEvent event, gpointer) {
                         // The blank page a view is made ready with is no page of the platform.
                         const char* uri = webkit_web_view_get_uri(web_view);
                         if (event == WEBKIT_LOAD_COMMITTED && g_strcmp0(uri, "about:blank") != 0)
                             state_of(web_view).committed = true;
                     }),
                     nullptr);
    return view;
}

}  // namespace ruvo::gtk
