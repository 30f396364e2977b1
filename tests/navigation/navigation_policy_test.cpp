#include <gtest/gtest.h>

#include "navigation/allowed_paths.h"
#include "navigation/navigation_policy.h"
#include "support/case_name.h"

namespace ruvo::navigation {
namespace {

url::Origin platform_origin()
{
    return url::Url::parse("https://tavi.example/")->origin();
}

struct NavigationCase {
    const char* name;
    std::string target;
    NavigationOutcome outcome;
};

class Navigation : public testing::TestWithParam<NavigationCase> {};

TEST_P(Navigation, DecidesFromUrlAndPlatformOrigin)
{
    auto target = url::Url::parse(GetParam().target);
    ASSERT_TRUE(target) << GetParam().target;
    EXPECT_EQ(decide_navigation(*target, platform_origin()), GetParam().outcome);
}

using enum NavigationOutcome;

INSTANTIATE_TEST_SUITE_P(
    Cases, Navigation,
    testing::Values(
        NavigationCase{"module_page", "https://tavi.example/ruvo/?tab=chats", Allow},
        NavigationCase{"cloud", "https://tavi.example/cloud/", Allow},
        NavigationCase{"root", "https://tavi.example/", Allow},
        NavigationCase{"explicit_default_port", "https://tavi.example:443/login/", Allow},
        NavigationCase{"upper_case_host", "https://TAVI.example/media/a.png", Allow},
        NavigationCase{"every_prefix_last", "https://tavi.example/media/x", Allow},
        NavigationCase{"prefix_without_slash", "https://tavi.example/ruvo", OpenExternal},
        NavigationCase{"other_page_same_origin", "https://tavi.example/dashboard/", OpenExternal},
        NavigationCase{"case_sensitive_path", "https://tavi.example/Ruvo/", OpenExternal},
        NavigationCase{"settings_route", "https://tavi.example/__tavi_desktop_server_settings__?x=1#y", ShowServerSettings},
        NavigationCase{"install_route", "https://tavi.example/__tavi_update__/install", InstallUpdate},
        NavigationCase{"settings_route_elsewhere", "https://autre.example/__tavi_desktop_server_settings__", OpenExternal},
        NavigationCase{"http_same_host", "http://tavi.example/ruvo/", OpenExternal},
        NavigationCase{"other_port", "https://tavi.example:8443/ruvo/", OpenExternal},
        NavigationCase{"user_info_same_origin", "https://moi:pw@tavi.example/ruvo/", Allow},
        NavigationCase{"idn_lookalike", "https://tаvi.example/ruvo/", OpenExternal},
        NavigationCase{"about_blank", "about:blank", Allow},
        NavigationCase{"about_srcdoc", "about:srcdoc", Drop},
        NavigationCase{"data", "data:text/html,<p>x</p>", Drop},
        NavigationCase{"blob_same_origin", "blob:https://tavi.example/0b4f-11", OpenExternal},
        NavigationCase{"mailto", "mailto:equipe@tavi.example", OpenExternal},
        NavigationCase{"javascript", "javascript:alert(1)", OpenExternal}),
    testing_support::CaseName());

TEST(Navigation, MeetingRoomsLeaveAnEngineWithoutWebRtc)
{
    auto room = url::Url::parse("https://tavi.example/ruvo/reunion/42/");
    auto chats = url::Url::parse("https://tavi.example/ruvo/?tab=chats");
    EngineCapabilities without_webrtc{.webrtc = false};
    EXPECT_EQ(decide_navigation(*room, platform_origin()), NavigationOutcome::Allow);
    EXPECT_EQ(decide_navigation(*room, platform_origin(), without_webrtc), NavigationOutcome::OpenMeetingExternally);
    EXPECT_EQ(decide_navigation(*chats, platform_origin(), without_webrtc), NavigationOutcome::Allow);
    EXPECT_EQ(decide_new_window(*room, platform_origin(), without_webrtc), NewWindowOutcome::OpenMeetingExternally);
}

TEST(Navigation, OpaqueOriginsMatchNothing)
{
    url::Origin opaque = url::Url::parse("data:text/plain,x")->origin();
    EXPECT_EQ(decide_navigation(*url::Url::parse("https://tavi.example/ruvo/"), opaque), NavigationOutcome::OpenExternal);
    EXPECT_EQ(decide_navigation(*url::Url::parse("data:text/plain,x"), opaque), NavigationOutcome::Drop);
}

TEST(NewWindow, PopupOnlyForAllowedPagesOfTheSameOrigin)
{
    auto decide = [](const char* target) { return decide_new_window(*url::Url::parse(target), platform_origin()); };
    EXPECT_EQ(decide("https://tavi.example/ruvo/code/"), NewWindowOutcome::OpenPopup);
    EXPECT_EQ(decide("https://ailleurs.example/doc"), NewWindowOutcome::OpenExternal);
    EXPECT_EQ(decide("about:blank"), NewWindowOutcome::OpenExternal);
    EXPECT_EQ(decide("https://tavi.example/__tavi_desktop_server_settings__"), NewWindowOutcome::OpenExternal);
}

TEST(External, OnlyPlainWebMailAndPhoneAddresses)
{
    for (const char* open : {"https://ailleurs.example/", "http://x.example/a?b#c", "mailto:a@b.example", "tel:+33123456789"})
        EXPECT_EQ(decide_external(open), ExternalOutcome::Open) << open;
    for (const char* drop : {"ms-settings:privacy-microphone", "ftp://x.example/", "file:///etc/passwd", "about:blank",
                             "blob:https://tavi.example/1", "javascript:alert(1)", "tavi-ruvo://open", "nothing",
                             "https://x.example/\x01", "https://x.example/\x7f", "https://x.example/\xC2\x85",
                             "x-apple.systempreferences:other",
                             "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone"})
        EXPECT_EQ(decide_external(drop), ExternalOutcome::Drop) << drop;
}

TEST(AllowedPaths, PrefixesAndRoot)
{
    for (std::string_view prefix : ALLOWED_PATH_PREFIXES)
        EXPECT_TRUE(is_allowed_path(prefix)) << prefix;
    for (const char* bare : {"/ruvo", "/cloud", "/collaboration/ruvo", "/media", "/invitation/accept", "/v"})
        EXPECT_FALSE(is_allowed_path(bare)) << bare;
    EXPECT_TRUE(is_allowed_path("/"));
    EXPECT_FALSE(is_allowed_path(""));
    EXPECT_FALSE(is_allowed_path("//ruvo/"));
}

TEST(AllowedPaths, SegmentsAServerMayDecodeIntoAClimb)
{
    for (const char* ambiguous : {"/ruvo/..%2fdashboard/", "/ruvo/..%2Fdashboard/", "/ruvo/..%5cdashboard/",
                                  "/ruvo/a%5Cb", "/ruvo/..;/dashboard/", "/ruvo/..;x=1/dashboard/",
                                  "/ruvo/%2e%2e;/dashboard/", "/cloud/x/..;"})
        EXPECT_FALSE(is_allowed_path(ambiguous)) << ambiguous;
    for (const char* plain : {"/ruvo/a;b/", "/ruvo/.;/x", "/ruvo/...;/x", "/ruvo/%2e/x", "/ruvo/2f/5c", "/cloud/a%25"})
        EXPECT_TRUE(is_allowed_path(plain)) << plain;
}

}  // namespace
}  // namespace ruvo::navigation
