#pragma once

// The two moments a platform web view asks about a load: before the request
// (where the engine does not say which frame it is for) and at the response
// (where it says whether this is the window's own document). The response
// step is the one that decides what the window shows.

#include <string_view>

#include "navigation/navigation_policy.h"
#include "url/url.h"

namespace ruvo::navigation {

enum class NavigationKind { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

struct NavigationFacts {
    NavigationKind kind = NavigationKind::Other;
    bool user_gesture = false;
};

enum class RequestStep {
    Proceed,  // let the request go; a document for the window is judged again at its response
    Cancel,   // stop it and carry out `outcome`
};

struct RequestDecision {
    RequestStep step;
    NavigationOutcome outcome;
    bool operator==(const RequestDecision&) const = default;
};

[[nodiscard]] RequestDecision decide_request(const url::Url& target, const url::Origin& platform_origin,
                                             EngineCapabilities engine, NavigationFacts facts);

struct ResponseFacts {
    bool window_document = false;  // the main frame's main resource
    int status = 200;
    bool has_content_type = true;
    bool engine_can_show = true;
    bool attachment = false;  // Content-Disposition: attachment
};

enum class ResponseStep {
    EngineDefault,  // a frame's or a subresource's response: the request step already ruled
    Show,
    Download,
    Refuse,  // nothing is shown or saved; carry out `outcome`
};

struct ResponseDecision {
    ResponseStep step;
    NavigationOutcome outcome;
    bool operator==(const ResponseDecision&) const = default;
};

// `target` is the response's own address, after every redirect.
[[nodiscard]] ResponseDecision decide_response(const url::Url& target, const url::Origin& platform_origin,
                                               EngineCapabilities engine, ResponseFacts facts);

}  // namespace ruvo::navigation
