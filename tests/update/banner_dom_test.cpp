#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/available_update.h"
#include "support/case_name.h"
#include "support/temp_directory.h"
#include "update/banner.h"
#include "update/notices.h"

// The banner scripts run for real: Node with jsdom (the launcher tests'
// packages) through tests/update/banner_dom.mjs.

namespace ruvo::update {
namespace {

using testing_support::update_with_notes;

const std::filesystem::path HERE = std::filesystem::path(__FILE__).parent_path();
const std::filesystem::path RUNNER = HERE / "banner_dom.mjs";
const std::filesystem::path JSDOM_PACKAGE = HERE / ".." / "launcher" / "node_modules" / "jsdom" / "package.json";

const std::string BOX_STYLE =
    "position:fixed;right:18px;bottom:18px;z-index:2147483000;max-width:400px;padding:16px 18px;border-radius:14px;"
    "background:#0b2854;color:#fff;font:14px/1.45 system-ui,-apple-system,Segoe UI,sans-serif;"
    "box-shadow:0 14px 40px rgba(0,0,0,.35);border-left:5px solid #d96a32";
const std::string TITLE_STYLE = "display:block;font-size:15px;margin-bottom:4px";
const std::string TEXT_STYLE = "white-space:pre-wrap;opacity:.92;max-height:180px;overflow:auto";
const std::string ROW_STYLE = "display:flex;gap:8px;justify-content:flex-end;margin-top:12px";
const std::string BUTTON_STYLE = "border:0;border-radius:999px;padding:8px 16px;font:inherit;font-weight:700;cursor:pointer;";
const std::string PRIMARY_STYLE = BUTTON_STYLE + "background:#d96a32;color:#fff";
const std::string SECONDARY_STYLE = BUTTON_STYLE + "background:rgba(255,255,255,.14);color:#fff";

std::string shell_quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

struct Button {
    std::string label;
    bool primary;
    bool disabled;
};

struct DomCase {
    const char* name;
    std::vector<Notice> notices;  // shown in this order
    nlohmann::json actions;       // [{"click": label} | {"advance": ms}]
    bool body;                    // the page has a body element
    bool shown;                   // the last notice's banner is still there
    std::vector<Button> buttons;
    std::vector<std::string> navigations;
    std::vector<int> timers;      // delays still pending
};

std::vector<DomCase> dom_cases();

// All cases run in one Node process: starting jsdom takes seconds.
class BannerDom : public testing::TestWithParam<DomCase> {
protected:
    static void SetUpTestSuite()
    {
        if (std::system("command -v node >/dev/null 2>&1") != 0) {
            s_skip = "node is not installed";
            return;
        }
        if (!std::filesystem::exists(JSDOM_PACKAGE)) {
            s_skip = "jsdom is not installed (tests/launcher/run.sh installs it)";
            return;
        }
        nlohmann::json runs = nlohmann::json::object();
        for (const DomCase& c : dom_cases()) {
            nlohmann::json run{{"scripts", nlohmann::json::array()}, {"actions", c.actions}, {"body", c.body}};
            for (const Notice& notice : c.notices)
                run["scripts"].push_back(banner_script(notice));
            runs[c.name] = std::move(run);
        }
        testing_support::TempDirectory directory;
        directory.write("runs.json", runs.dump());
        const std::filesystem::path& dir = directory.path();
        std::string command = "node " + shell_quote(RUNNER.string()) + " " + shell_quote((dir / "runs.json").string())
            + " >" + shell_quote((dir / "out.json").string()) + " 2>" + shell_quote((dir / "err.txt").string());
        s_status = std::system(command.c_str());
        s_output = directory.read("out.json") + directory.read("err.txt");
        s_pages = nlohmann::json::parse(directory.read("out.json"), nullptr, false);
    }

    static inline std::string s_skip;
    static inline int s_status = -1;
    static inline std::string s_output;
    static inline nlohmann::json s_pages;
};

TEST_P(BannerDom, BehavesInARealDocument)
{
    if (!s_skip.empty())
        GTEST_SKIP() << s_skip;
    ASSERT_EQ(s_status, 0) << s_output;
    ASSERT_TRUE(s_pages.is_object()) << s_output;
    const DomCase& c = GetParam();
    ASSERT_TRUE(s_pages.contains(c.name)) << s_output;
    const nlohmann::json& page = s_pages[c.name];
    ASSERT_FALSE(page.contains("failure")) << page["failure"].get<std::string>();
    EXPECT_EQ(page["errors"], nlohmann::json::array()) << page["errors"].dump();
    EXPECT_TRUE(page["page_kept"].get<bool>());
    EXPECT_EQ(page["navigations"], nlohmann::json(c.navigations));
    EXPECT_EQ(page["timers"], nlohmann::json(c.timers));

    const nlohmann::json& banners = page["banners"];
    ASSERT_EQ(banners.size(), c.shown ? 1u : 0u) << banners.dump();
    if (!c.shown)
        return;
    const nlohmann::json& banner = banners[0];
    const Notice& last = c.notices.back();
    EXPECT_EQ(banner["parent"], c.body ? "BODY" : "HTML");
    EXPECT_EQ(banner["children"], 3);
    EXPECT_EQ(banner["role"], "alertdialog");
    EXPECT_EQ(banner["aria_live"], "assertive");
    EXPECT_EQ(banner["style"], BOX_STYLE);
    EXPECT_EQ(banner["title_tag"], "STRONG");
    EXPECT_EQ(banner["title"], last.title);
    EXPECT_EQ(banner["title_style"], TITLE_STYLE);
    EXPECT_EQ(banner["text"], last.text);
    EXPECT_EQ(banner["text_elements"], 0) << "the text was read as markup";
    EXPECT_EQ(banner["text_style"], TEXT_STYLE);
    EXPECT_EQ(banner["row_style"], ROW_STYLE);

    const nlohmann::json& buttons = banner["buttons"];
    ASSERT_EQ(buttons.size(), c.buttons.size()) << buttons.dump();
    for (std::size_t i = 0; i < c.buttons.size(); ++i) {
        SCOPED_TRACE(c.buttons[i].label);
        EXPECT_EQ(buttons[i]["tag"], "BUTTON");
        EXPECT_EQ(buttons[i]["type"], "button");
        EXPECT_EQ(buttons[i]["label"], c.buttons[i].label);
        EXPECT_EQ(buttons[i]["style"], c.buttons[i].primary ? PRIMARY_STYLE : SECONDARY_STYLE);
        EXPECT_EQ(buttons[i]["disabled"], c.buttons[i].disabled);
    }
}

const Notice OFFER = update_available_notice(update_with_notes("Correctifs."));
const Notice UP_TO_DATE = up_to_date_notice();
const std::vector<Button> OFFER_BUTTONS{{"Plus tard", false, false}, {"Mettre à jour", true, false}};
const std::vector<Button> CLOSE_BUTTON{{"Fermer", false, false}};
const nlohmann::json NO_ACTION = nlohmann::json::array();

nlohmann::json click(const char* label)
{
    return nlohmann::json::array({{{"click", label}}});
}

nlohmann::json advance(int ms)
{
    return nlohmann::json::array({{{"advance", ms}}});
}

std::vector<DomCase> dom_cases()
{
    return {
        DomCase{"offer", {OFFER}, NO_ACTION, true, true, OFFER_BUTTONS, {}, {}},
        DomCase{"two_banners_leave_one", {OFFER, UP_TO_DATE}, NO_ACTION, true, true, CLOSE_BUTTON, {}, {20000}},
        DomCase{"second_offer_replaces_first", {UP_TO_DATE, OFFER}, NO_ACTION, true, true, OFFER_BUTTONS, {}, {20000}},
        DomCase{"markup_in_notes_stays_text", {update_available_notice(update_with_notes("<b>x</b> & <i>y</i>"))},
                NO_ACTION, true, true, OFFER_BUTTONS, {}, {}},
        DomCase{"script_end_and_separators_in_notes",
                {update_available_notice(update_with_notes("</script><script>alert(1)</script>\xE2\x80\xA8" "fin"))},
                NO_ACTION, true, true, OFFER_BUTTONS, {}, {}},
        DomCase{"markup_in_title_and_label", {Notice{"<img src=x>", "<b>t</b>", "<i>go</i>"}}, NO_ACTION, true, true,
                {{"Plus tard", false, false}, {"<i>go</i>", true, false}}, {}, {}},
        DomCase{"accept_disables_and_goes_to_install", {OFFER}, click("Mettre à jour"), true, true,
                {{"Plus tard", false, false}, {"Préparation…", true, true}}, {"/__tavi_update__/install"}, {}},
        DomCase{"later_removes_offer", {OFFER}, click("Plus tard"), true, false, {}, {}, {}},
        DomCase{"information_has_close", {UP_TO_DATE}, NO_ACTION, true, true, CLOSE_BUTTON, {}, {20000}},
        DomCase{"close_removes_information", {UP_TO_DATE}, click("Fermer"), true, false, {}, {}, {20000}},
        DomCase{"information_stays_before_20_s", {UP_TO_DATE}, advance(19999), true, true, CLOSE_BUTTON, {}, {1}},
        DomCase{"information_goes_at_20_s", {UP_TO_DATE}, advance(20000), true, false, {}, {}, {}},
        DomCase{"closed_then_timer_is_harmless", {UP_TO_DATE},
                nlohmann::json::array({{{"click", "Fermer"}}, {{"advance", 20000}}}), true, false, {}, {}, {}},
        DomCase{"offer_stays", {OFFER}, advance(600000), true, true, OFFER_BUTTONS, {}, {}},
        DomCase{"install_started_has_close", {install_started_notice()}, NO_ACTION, true, true, CLOSE_BUTTON, {},
                {20000}},
        DomCase{"without_body_on_root", {OFFER}, NO_ACTION, false, true, OFFER_BUTTONS, {}, {}},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, BannerDom, testing::ValuesIn(dom_cases()), testing_support::CaseName());

}  // namespace
}  // namespace ruvo::update
