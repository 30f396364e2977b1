#include <gtest/gtest.h>

#include "launcher/launcher_names.h"
#include "page/page_scripts.h"

namespace ruvo::page {
namespace {

TEST(PageScripts, ShellDescriptionThenDesktopLink)
{
    std::string script = initialization_script();
    const std::string head =
        "window.TAVIDesktopShell=Object.freeze({version:\"0.1.0\",os:\"linux\","
        "settingsRoute:\"/__tavi_desktop_server_settings__\"});\n";
    ASSERT_TRUE(script.starts_with(head)) << script.substr(0, 200);
    EXPECT_EQ(script.substr(head.size()), desktop_link_script());
    EXPECT_NE(desktop_link_script().find("\"use strict\""), std::string_view::npos);
    EXPECT_NE(desktop_link_script().find("tavi-desktop-server"), std::string_view::npos);
}

TEST(PageScripts, NoticeCallsThePageFunctionWithTheExactText)
{
    EXPECT_EQ(page_notice_script(NoticeKind::Info, "a \"b\" \\ c\nd é"),
              "window.TAVIAlerts&&typeof TAVIAlerts.info==='function'&&TAVIAlerts.info(\"a \\\"b\\\" \\\\ c\\nd é\");");
    EXPECT_EQ(page_notice_script(NoticeKind::Success, "ok"),
              "window.TAVIAlerts&&typeof TAVIAlerts.success==='function'&&TAVIAlerts.success(\"ok\");");
    EXPECT_EQ(page_notice_script(NoticeKind::Error, "\x01"),
              "window.TAVIAlerts&&typeof TAVIAlerts.error==='function'&&TAVIAlerts.error(\"\\u0001\");");
}

TEST(PageScripts, LauncherEntryIsCalledOnTheFrozenObjectWithoutGuard)
{
    for (std::string_view entry : launcher::ENTRY_POINTS) {
        std::string expected = "window." + std::string(launcher::PAGE_OBJECT) + "." + std::string(entry) + "();";
        EXPECT_EQ(launcher_entry_script(entry), expected);
    }
}

}  // namespace
}  // namespace ruvo::page
