#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <string>

#include "commands/bridge_request.h"
#include "common/result.h"

namespace ruvo::gtk {

// Hands a command's answer as JSON text (or its French refusal) back to the
// page. May be called later, from the main thread.
using BridgeReply = std::function<void(Result<std::string>)>;
// Handles one decoded call from the page shown in `web_view`.
using BridgeHandler = std::function<void(WebKitWebView* web_view, commands::BridgeRequest, BridgeReply)>;

// A user content manager whose pages get `invoke(command, args)`, a promise of
// the answer, on the global named launcher::BRIDGE_OBJECT (`window.ruvo`).
// Only the settings window's web view uses it.
[[nodiscard]] WebKitUserContentManager* create_bridge_content_manager(BridgeHandler handler);

// Remembers which web view uses the manager, so that calls can be attributed.
void attach_bridge_web_view(WebKitUserContentManager* manager, WebKitWebView* web_view);

}  // namespace ruvo::gtk
