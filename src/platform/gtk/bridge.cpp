#include "gtk/bridge.h"

#include <memory>

#include "gtk/gobject_ptr.h"
#include "launcher/launcher_names.h"

namespace ruvo::gtk {

namespace {

constexpr const char* HANDLER_NAME = "ruvo";
constexpr const char* DATA_KEY = "ruvo-bridge";

// Exposes a frozen invoke() that returns the native answer as a promise, on
// the global the launcher's table of names gives.
std::string bridge_script()
{
    std::string script = R"JS(
(() => {
  const channel = window.webkit.messageHandlers.)JS";
    script += HANDLER_NAME;
    script += R"JS(;
  const invoke = (command, args) => channel.postMessage(JSON.stringify({ command, args: args ?? {} }))
    .then((answer) => JSON.parse(answer));
  Object.defineProperty(window, ")JS";
    script += launcher::BRIDGE_OBJECT;
    script += R"JS(", { value: Object.freeze({ invoke }), writable: false, configurable: false });
})();
)JS";
    return script;
}

struct HandlerData {
    explicit HandlerData(BridgeHandler h) : handler(std::move(h)) { g_weak_ref_init(&web_view, nullptr); }
    ~HandlerData() { g_weak_ref_clear(&web_view); }
    HandlerData(const HandlerData&) = delete;
    HandlerData& operator=(const HandlerData&) = delete;

    BridgeHandler handler;
    GWeakRef web_view;
};

// A pending call keeps the reply and the incoming message (whose JavaScript
// context the answer is made in) alive until it is answered.
struct PendingCall {
    PendingCall(WebKitScriptMessageReply* r, JSCValue* m)
        : reply(webkit_script_message_reply_ref(r))
        , message(retain(m))
    {
    }
    ~PendingCall() { webkit_script_message_reply_unref(reply); }
    PendingCall(const PendingCall&) = delete;
    PendingCall& operator=(const PendingCall&) = delete;

    void answer(const Result<std::string>& result)
    {
        if (answered)
            return;
        answered = true;
        if (!result) {
            webkit_script_message_reply_return_error_message(reply, result.error().c_str());
            return;
        }
        // The answer travels as JSON text; the page parses it.
        auto value = adopt(jsc_value_new_string(jsc_value_get_context(message.get()), result.value().c_str()));
        webkit_script_message_reply_return_value(reply, value.get());
    }

    WebKitScriptMessageReply* reply;
    GObjectPtr<JSCValue> message;
    bool answered = false;
};

gboolean on_message(WebKitUserContentManager* manager, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data)
{
    auto* handler_data = static_cast<HandlerData*>(data);
    (void)manager;
    auto web_view = adopt(static_cast<WebKitWebView*>(g_weak_ref_get(&handler_data->web_view)));

    std::optional<commands::BridgeRequest> request;
    if (jsc_value_is_string(message)) {
        GCharPtr text(jsc_value_to_string(message));
        request = commands::decode_bridge_request(text.get());
    }
    if (!request || !web_view) {
        webkit_script_message_reply_return_error_message(reply, std::string(commands::MESSAGE_BAD_REQUEST).c_str());
        return TRUE;
    }

    auto pending = std::make_shared<PendingCall>(reply, message);
    handler_data->handler(web_view.get(), std::move(*request),
                          [pending](Result<std::string> answer) { pending->answer(answer); });
    return TRUE;
}

}  // namespace

WebKitUserContentManager* create_bridge_content_manager(BridgeHandler handler)
{
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, HANDLER_NAME, nullptr);
    auto* data = new HandlerData(std::move(handler));
    g_object_set_data(G_OBJECT(manager), DATA_KEY, data);
    g_signal_connect_data(manager, "script-message-with-reply-received::ruvo", G_CALLBACK(on_message), data,
                          [](gpointer memory, GClosure*) { delete static_cast<HandlerData*>(memory); },
                          GConnectFlags{});
    g_autoptr(WebKitUserScript) script =
        webkit_user_script_new(bridge_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    return manager;
}

void attach_bridge_web_view(WebKitUserContentManager* manager, WebKitWebView* web_view)
{
    auto* data = static_cast<HandlerData*>(g_object_get_data(G_OBJECT(manager), DATA_KEY));
    if (data != nullptr)
        g_weak_ref_set(&data->web_view, web_view);
}

}  // namespace ruvo::gtk
