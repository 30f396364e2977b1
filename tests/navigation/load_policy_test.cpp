#include <gtest/gtest.h>

#include "navigation/load_policy.h"
#include "support/case_name.h"

namespace ruvo::navigation {
namespace {

url::Origin platform_origin()
{
    return url::Url::parse("https://tavi.example/")->origin();
}

using enum NavigationOutcome;
using Kind = NavigationKind;

struct RequestCase {
    const char* name;
    std::string target;
    NavigationFacts facts;
    RequestDecision expected;
};

class Request : public testing::TestWithParam<RequestCase> {};

TEST_P(Request, CancelsAtOnceOnlyWhatCannotBeAFrame)
{
    auto target = url::Url::parse(GetParam().target);
    ASSERT_TRUE(target);
    EXPECT_EQ(decide_request(*target, platform_origin(), {}, GetParam().facts), GetParam().expected);
}

constexpr NavigationFacts CLICK{Kind::LinkClicked, true};
constexpr NavigationFacts SUBMIT{Kind::FormSubmitted, true};
constexpr NavigationFacts SCRIPT{Kind::Other, false};
constexpr NavigationFacts CLICK_WITHOUT_GESTURE{Kind::LinkClicked, false};
constexpr NavigationFacts GESTURE_THEN_SCRIPT{Kind::Other, true};

INSTANTIATE_TEST_SUITE_P(
    Cases, Request,
    testing::Values(
        RequestCase{"module_page", "https://tavi.example/ruvo/", SCRIPT, {RequestStep::Proceed, Allow}},
        RequestCase{"clicked_other_origin", "https://autre.example/", CLICK, {RequestStep::Cancel, OpenExternal}},
        RequestCase{"submitted_other_origin", "https://autre.example/", SUBMIT, {RequestStep::Cancel, OpenExternal}},
        RequestCase{"scripted_other_origin", "https://autre.example/", SCRIPT, {RequestStep::Proceed, OpenExternal}},
        RequestCase{"synthetic_click", "https://autre.example/", CLICK_WITHOUT_GESTURE,
                    {RequestStep::Proceed, OpenExternal}},
        RequestCase{"script_after_gesture", "https://autre.example/", GESTURE_THEN_SCRIPT,
                    {RequestStep::Proceed, OpenExternal}},
        RequestCase{"clicked_page_off_list", "https://tavi.example/dashboard/", CLICK,
                    {RequestStep::Cancel, OpenExternal}},
        RequestCase{"settings_route_by_script", "https://tavi.example/__tavi_desktop_server_settings__", SCRIPT,
                    {RequestStep::Cancel, ShowServerSettings}},
        RequestCase{"install_route", "https://tavi.example/__tavi_update__/install", SCRIPT,
                    {RequestStep::Cancel, InstallUpdate}},
        RequestCase{"srcdoc", "about:srcdoc", SCRIPT, {RequestStep::Proceed, Drop}},
        RequestCase{"data_frame", "data:text/html,x", SCRIPT, {RequestStep::Proceed, Drop}},
        RequestCase{"clicked_data", "data:text/html,x", CLICK, {RequestStep::Cancel, Drop}},
        RequestCase{"mailto", "mailto:a@tavi.example", SCRIPT, {RequestStep::Cancel, OpenExternal}},
        RequestCase{"about_other", "about:config", SCRIPT, {RequestStep::Cancel, Drop}},
        RequestCase{"custom_scheme", "tavi-ruvo://open?path=/ruvo/", SCRIPT, {RequestStep::Cancel, OpenExternal}}),
    testing_support::CaseName());

struct ResponseCase {
    const char* name;
    std::string target;
    ResponseFacts facts;
    ResponseDecision expected;
};

class Response : public testing::TestWithParam<ResponseCase> {};

TEST_P(Response, DecidesWhatTheWindowShows)
{
    auto target = url::Url::parse(GetParam().target);
    ASSERT_TRUE(target);
    EXPECT_EQ(decide_response(*target, platform_origin(), {}, GetParam().facts), GetParam().expected);
}

constexpr ResponseFacts PAGE{.window_document = true};
constexpr ResponseFacts FRAME{.window_document = false};
constexpr ResponseFacts FILE_ANSWER{.window_document = true, .engine_can_show = false};
constexpr ResponseFacts NOT_FOUND_FILE{.window_document = true, .status = 404, .engine_can_show = false};
constexpr ResponseFacts SERVER_ERROR_FILE{.window_document = true, .status = 500, .engine_can_show = false};
constexpr ResponseFacts UNTYPED_FILE{.window_document = true, .has_content_type = false, .engine_can_show = false};
constexpr ResponseFacts NOT_FOUND_PAGE{.window_document = true, .status = 404};
constexpr ResponseFacts ATTACHED_PDF{.window_document = true, .attachment = true};
constexpr ResponseFacts NOT_FOUND_ATTACHMENT{.window_document = true, .status = 404, .attachment = true};

INSTANTIATE_TEST_SUITE_P(
    Cases, Response,
    testing::Values(
        ResponseCase{"module_page", "https://tavi.example/ruvo/", PAGE, {ResponseStep::Show, Allow}},
        ResponseCase{"other_origin_in_window", "https://autre.example/", PAGE, {ResponseStep::Refuse, OpenExternal}},
        ResponseCase{"other_origin_in_frame", "https://autre.example/", FRAME, {ResponseStep::EngineDefault, Allow}},
        ResponseCase{"page_off_list_in_window", "https://tavi.example/dashboard/", PAGE,
                     {ResponseStep::Refuse, OpenExternal}},
        ResponseCase{"redirected_to_settings_route", "https://tavi.example/__tavi_desktop_server_settings__", PAGE,
                     {ResponseStep::Refuse, ShowServerSettings}},
        ResponseCase{"data_in_window", "data:text/html,x", PAGE, {ResponseStep::Refuse, Drop}},
        ResponseCase{"file", "https://tavi.example/cloud/files/a.pdf", FILE_ANSWER, {ResponseStep::Download, Allow}},
        ResponseCase{"file_from_other_origin", "https://autre.example/a.pdf", FILE_ANSWER,
                     {ResponseStep::Refuse, OpenExternal}},
        ResponseCase{"not_found_file", "https://tavi.example/cloud/files/a", NOT_FOUND_FILE,
                     {ResponseStep::Refuse, Drop}},
        ResponseCase{"server_error_file", "https://tavi.example/cloud/files/a", SERVER_ERROR_FILE,
                     {ResponseStep::Refuse, Drop}},
        ResponseCase{"untyped_file", "https://tavi.example/cloud/files/a", UNTYPED_FILE, {ResponseStep::Refuse, Drop}},
        ResponseCase{"not_found_page", "https://tavi.example/ruvo/x", NOT_FOUND_PAGE, {ResponseStep::Show, Allow}},
        ResponseCase{"attachment_the_engine_could_show", "https://tavi.example/cloud/files/a.pdf", ATTACHED_PDF,
                     {ResponseStep::Download, Allow}},
        ResponseCase{"attachment_from_other_origin", "https://autre.example/a.pdf", ATTACHED_PDF,
                     {ResponseStep::Refuse, OpenExternal}},
        ResponseCase{"not_found_attachment", "https://tavi.example/cloud/files/a", NOT_FOUND_ATTACHMENT,
                     {ResponseStep::Show, Allow}}),
    testing_support::CaseName());

}  // namespace
}  // namespace ruvo::navigation
