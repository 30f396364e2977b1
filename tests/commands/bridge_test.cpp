#include <gtest/gtest.h>

#include "commands/bridge_request.h"
#include "commands/shell_queries.h"
#include "support/case_name.h"

namespace ruvo::commands {
namespace {

TEST(BridgeRequest, DecodesCommandAndArguments)
{
    auto request = decode_bridge_request(R"({"command": "select_server", "args": {"url": "https://tavi.example/"}})");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->command, "select_server");
    EXPECT_EQ(request->args["url"], "https://tavi.example/");

    for (const char* no_args : {R"({"command": "desktop_state"})", R"({"command": "desktop_state", "args": null})"}) {
        auto bare = decode_bridge_request(no_args);
        ASSERT_TRUE(bare) << no_args;
        EXPECT_TRUE(bare->args.is_object() && bare->args.empty());
    }
}

TEST(BridgeRequest, RejectsMalformedCalls)
{
    for (const char* text : {"", "null", "[]", "\"desktop_state\"", R"({"args": {}})", R"({"command": 3})",
                             R"({"command": "x", "args": []})", R"({"command": "x", "args": "y"})", "{\"command\": \"x\""})
        EXPECT_FALSE(decode_bridge_request(text)) << text;
}

TEST(BridgeRequest, SplitsShellCommandNames)
{
    auto name = split_shell_command("window.is_focused");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->module, "window");
    EXPECT_EQ(name->command, "is_focused");
    for (const char* own : {"desktop_state", ".x", "x.", ""})
        EXPECT_FALSE(split_shell_command(own)) << own;
}

WindowFacts settings_window()
{
    WindowFacts facts;
    facts.label = "settings";
    facts.title = "Ruvo";
    facts.focused = true;
    facts.visible = true;
    facts.scale_factor = 2.0;
    facts.inner_width = 1960;
    facts.inner_height = 1360;
    return facts;
}

struct QueryCase {
    const char* name;
    std::string label;
    config::PageOrigin origin;
    std::string module;
    std::string command;
    nlohmann::json expected;  // the answer, or the refusal text
    bool refused;
};

class ShellQuery : public testing::TestWithParam<QueryCase> {};

TEST_P(ShellQuery, AnswersOnlyTheLocalSettingsWindow)
{
    const QueryCase& c = GetParam();
    WindowFacts facts = settings_window();
    facts.label = c.label;
    auto answer = answer_shell_query(c.origin, c.module, c.command, facts);
    if (c.refused) {
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), c.expected.get<std::string>());
    } else {
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(*answer, c.expected);
    }
}

using config::PageOrigin;
const std::string NOT_GRANTED(MESSAGE_NOT_GRANTED);
const std::string NOT_SUPPORTED(MESSAGE_NOT_SUPPORTED);

INSTANTIATE_TEST_SUITE_P(
    Cases, ShellQuery,
    testing::Values(
        QueryCase{"name", "settings", PageOrigin::Local, "application", "name", "Ruvo", false},
        QueryCase{"version", "settings", PageOrigin::Local, "application", "version", "0.3.0", false},
        QueryCase{"identifier", "settings", PageOrigin::Local, "application", "identifier", "org.tavi.ruvo.desktop", false},
        QueryCase{"focused", "settings", PageOrigin::Local, "window", "is_focused", true, false},
        QueryCase{"visible", "settings", PageOrigin::Local, "window", "is_visible", true, false},
        QueryCase{"maximized", "settings", PageOrigin::Local, "window", "is_maximized", false, false},
        QueryCase{"title", "settings", PageOrigin::Local, "window", "title", "Ruvo", false},
        QueryCase{"scale", "settings", PageOrigin::Local, "window", "scale_factor", 2.0, false},
        QueryCase{"inner_size", "settings", PageOrigin::Local, "window", "inner_size",
                  nlohmann::json{{"width", 1960}, {"height", 1360}}, false},
        QueryCase{"granted_but_not_offered", "settings", PageOrigin::Local, "tray", "new", NOT_SUPPORTED, true},
        QueryCase{"not_granted", "settings", PageOrigin::Local, "window", "close", NOT_GRANTED, true},
        QueryCase{"remote_page", "settings", PageOrigin::Remote, "window", "is_focused", NOT_GRANTED, true},
        QueryCase{"platform_window", "main", PageOrigin::Local, "window", "is_focused", NOT_GRANTED, true},
        QueryCase{"popup", "popup-1", PageOrigin::Remote, "application", "name", NOT_GRANTED, true}),
    testing_support::CaseName());

}  // namespace
}  // namespace ruvo::commands
