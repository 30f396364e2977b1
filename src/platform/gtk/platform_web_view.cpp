#include "gtk/platform_web_view.h"

#include <set>
#include <string>

#include "gtk/external_opener.h"
#include "gtk/gobject_ptr.h"
#include "gtk/media_permissions.h"
#include "gtk/page_notice.h"
#include "page/page_scripts.h"

namespace ruvo::gtk {

namespace {

constexpr const char* STATE_KEY = "ruvo-platform-view";

struct ViewState {
    url::Origin origin;
    PlatformServices* services;
    // Navigations that would leave the window but may belong to a frame: the
    // response tells whether they are the top-level document.
    std::set<std::string> awaiting_response;
};

ViewState& state_of(WebKitWebView* view)
{
    return *static_cast<ViewState*>(g_object_get_data(G_OBJECT(view), STATE_KEY));
}

// WebKitGTK's policy signal does not say which frame a navigation is for. A
// user's link click or form submission is decided at once; any other load of
// a document that could sit in a frame waits for its response.
bool may_be_frame_load(const url::Url& target, WebKitNavigationAction* action)
{
    const std::string& scheme = target.scheme();
    bool frame_capable = scheme == "http" || scheme == "https" || scheme == "blob" || scheme == "data";
    if (!frame_capable)
        return false;
    WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
    bool user_initiated = webkit_navigation_action_is_user_gesture(action)
        && (type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED || type == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED);
    return !user_initiated;
}

void leave_window(WebKitWebView* view, const url::Url& target, navigation::NavigationOutcome outcome)
{
    using enum navigation::NavigationOutcome;
    if (outcome == OpenExternal) {
        open_external(target.href());
    } else if (outcome == OpenMeetingExternally) {
        open_external(target.href());
        show_page_notice(view, page::NoticeKind::Info, MEETING_IN_BROWSER_NOTICE);
    }
}

gboolean on_navigation(WebKitWebView* view, WebKitNavigationPolicyDecision* decision)
{
    ViewState& state = state_of(view);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    auto target = url::Url::parse(uri != nullptr ? uri : "");
    auto* policy = WEBKIT_POLICY_DECISION(decision);
    if (!target) {
        webkit_policy_decision_ignore(policy);
        return TRUE;
    }

    using enum navigation::NavigationOutcome;
    navigation::NavigationOutcome outcome =
        navigation::decide_navigation(*target, state.origin, state.services->capabilities());
    switch (outcome) {
    case Allow:
        webkit_policy_decision_use(policy);
        return TRUE;
    case ShowServerSettings:
        webkit_policy_decision_ignore(policy);
        state.services->show_settings_window(true);
        return TRUE;
    case InstallUpdate:
        webkit_policy_decision_ignore(policy);
        if (state.services->install_pending_update)
            state.services->install_pending_update();
        return TRUE;
    case OpenMeetingExternally:
        webkit_policy_decision_ignore(policy);
        leave_window(view, *target, outcome);
        return TRUE;
    case OpenExternal:
    case Drop:
        break;
    }
    // "about:srcdoc" only ever names a frame's inline document.
    if (target->href() == "about:srcdoc") {
        webkit_policy_decision_use(policy);
        return TRUE;
    }
    if (may_be_frame_load(*target, action)) {
        state.awaiting_response.insert(target->href());
        webkit_policy_decision_use(policy);
        return TRUE;
    }
    webkit_policy_decision_ignore(policy);
    leave_window(view, *target, outcome);
    return TRUE;
}

gboolean on_response(WebKitWebView* view, WebKitResponsePolicyDecision* decision)
{
    ViewState& state = state_of(view);
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
    std::string address = uri != nullptr ? uri : "";
    bool top_level = webkit_response_policy_decision_is_main_frame_main_resource(decision);
    auto* policy = WEBKIT_POLICY_DECISION(decision);

    if (auto awaiting = state.awaiting_response.find(address); awaiting != state.awaiting_response.end()) {
        state.awaiting_response.erase(awaiting);
        if (top_level) {
            webkit_policy_decision_ignore(policy);
            if (auto target = url::Url::parse(address))
                leave_window(view, *target,
                             navigation::decide_navigation(*target, state.origin, state.services->capabilities()));
            return TRUE;
        }
        webkit_policy_decision_use(policy);
        return TRUE;
    }
    // What the engine cannot show becomes a download, or nothing happens at all.
    if (top_level && !webkit_response_policy_decision_is_mime_type_supported(decision)) {
        webkit_policy_decision_download(policy);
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
        open_external(target->href());
        break;
    case navigation::NewWindowOutcome::OpenMeetingExternally:
        leave_window(view, *target, navigation::NavigationOutcome::OpenMeetingExternally);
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

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer)
{
    ViewState& state = state_of(view);
    return state.services->media != nullptr && state.services->media->handle(view, state.origin, request);
}

WebKitUserContentManager* platform_content_manager()
{
    // One script text for every platform web view; built once.
    static const std::string script = page::initialization_script();
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, user_script);
    webkit_user_script_unref(user_script);
    return manager;
}

}  // namespace

WebKitWebView* create_platform_web_view(const shell::WindowSpec& spec, PlatformServices& services)
{
    auto manager = adopt(platform_content_manager());
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager.get(),
                                                       "is-controlled-by-automation", services.automation, nullptr));

    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_webrtc(settings, TRUE);
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);

    auto* state = new ViewState{spec.platform_origin.value_or(url::Origin::opaque()), &services, {}};
    g_object_set_data_full(G_OBJECT(view), STATE_KEY, state, [](gpointer data) { delete static_cast<ViewState*>(data); });
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
    return view;
}

}  // namespace ruvo::gtk
