#include "navigation/load_policy.h"

namespace ruvo::navigation {

namespace {

// Whether a load the window may not show could still be a frame's: frames may
// embed other origins, and only the response tells a frame from the window.
// A user's own link click or form submission is taken as the window's.
bool may_be_frame_load(const url::Url& target, NavigationFacts facts)
{
    const std::string& scheme = target.scheme();
    bool frame_capable = scheme == "http" || scheme == "https" || scheme == "blob" || scheme == "data";
    if (!frame_capable)
        return false;
    bool user_initiated = facts.user_gesture
        && (facts.kind == NavigationKind::LinkClicked || facts.kind == NavigationKind::FormSubmitted);
    return !user_initiated;
}

}  // namespace

RequestDecision decide_request(const url::Url& target, const url::Origin& platform_origin, EngineCapabilities engine,
                               NavigationFacts facts)
{
    using enum NavigationOutcome;
    NavigationOutcome outcome = decide_navigation(target, platform_origin, engine);
    switch (outcome) {
    case Allow:
        return {RequestStep::Proceed, outcome};
    case ShowServerSettings:
    case InstallUpdate:
    case OpenMeetingExternally:
        return {RequestStep::Cancel, outcome};
    case OpenExternal:
    case Drop:
        break;
    }
    // "about:srcdoc" only ever names a frame's inline document.
    if (target.href() == "about:srcdoc" || may_be_frame_load(target, facts))
        return {RequestStep::Proceed, outcome};
    return {RequestStep::Cancel, outcome};
}

ResponseDecision decide_response(const url::Url& target, const url::Origin& platform_origin, EngineCapabilities engine,
                                 ResponseFacts facts)
{
    if (!facts.window_document)
        return {ResponseStep::EngineDefault, NavigationOutcome::Allow};
    NavigationOutcome outcome = decide_navigation(target, platform_origin, engine);
    if (outcome != NavigationOutcome::Allow)
        return {ResponseStep::Refuse, outcome};
    bool error_status = facts.status >= 400;
    if (facts.engine_can_show && (!facts.attachment || error_status))
        return {ResponseStep::Show, outcome};
    // An error answer or one that does not say what it is was never meant as a file.
    if (error_status || !facts.has_content_type)
        return {ResponseStep::Refuse, NavigationOutcome::Drop};
    return {ResponseStep::Download, outcome};
}

}  // namespace ruvo::navigation
