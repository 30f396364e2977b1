#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <map>

#include "url/url.h"

namespace ruvo::gtk {

// Microphone, camera and screen sharing: the platform's own origin is asked
// about once per run and kind of device; every other origin is refused.
class MediaPermissions {
public:
    // True when the request was taken care of (answered now or later).
    bool handle(WebKitWebView* web_view, const url::Origin& platform_origin, WebKitPermissionRequest* request);

private:
    struct Kind {
        bool audio = false;
        bool video = false;
        bool display = false;
        auto operator<=>(const Kind&) const = default;
    };
    void ask(WebKitWebView* web_view, Kind kind, WebKitPermissionRequest* request);

    std::map<Kind, bool> m_answers;
};

}  // namespace ruvo::gtk
