#include <gtest/gtest.h>

#include <set>

#include "address/server_address.h"
#include "module/module.h"

namespace ruvo::module {
namespace {

TEST(Module, FindPageIsExactAndCaseSensitive)
{
    auto home = find_page("home");
    ASSERT_TRUE(home);
    EXPECT_EQ(home->route, START_ROUTE);
    EXPECT_EQ(find_page("join_code")->label, "Rejoindre par identifiant\u2026");
    EXPECT_EQ(find_page("rooms")->route, "/ruvo/?tab=meetings&view=salles");
    for (const char* missing : {"Home", "home ", "", "hom", "trash2"})
        EXPECT_FALSE(find_page(missing)) << missing;
}

TEST(Module, PageTableIsWellFormed)
{
    std::set<std::string_view> ids;
    for (const MenuPage& page : MENU_PAGES) {
        EXPECT_TRUE(ids.insert(page.id).second) << page.id;
        EXPECT_TRUE(page.route.starts_with("/")) << page.id;
        EXPECT_EQ(page.id.find_first_not_of("abcdefghijklmnopqrstuvwxyz_"), std::string_view::npos) << page.id;
    }
    EXPECT_EQ(MENU_PAGES.front().id, "home");
    EXPECT_EQ(MENU_PAGES.back().id, "trash");
}

TEST(Module, GroupsCoverEveryPageOnceInMenuOrder)
{
    std::vector<std::string_view> menu_order;
    for (const MenuGroup& group : MENU_GROUPS) {
        for (std::string_view id : group.page_ids) {
            EXPECT_TRUE(find_page(id)) << id;
            menu_order.push_back(id);
        }
    }
    EXPECT_EQ(std::set<std::string_view>(menu_order.begin(), menu_order.end()).size(), MENU_PAGES.size());
    EXPECT_EQ(menu_order.size(), MENU_PAGES.size());
    EXPECT_EQ(MENU_GROUPS[0].label, "Espaces");
    EXPECT_EQ(MENU_GROUPS[0].page_ids[3], "exchanges");
    EXPECT_EQ(MENU_GROUPS[1].label, "Réunions");
    EXPECT_EQ(MENU_GROUPS[2].label, "Cloud");

    std::vector<std::string_view> with_shortcut;
    for (std::string_view id : menu_order) {
        if (find_page(id)->has_accelerator())
            with_shortcut.push_back(id);
    }
    EXPECT_EQ(with_shortcut, (std::vector<std::string_view>{"home", "meetings", "rooms", "join_code", "files", "shared"}));
}

TEST(Module, OpenServerIsAcceptedByTheAddressRuleWhenPresent)
{
    if (!has_open_server())
        GTEST_SKIP() << "built without a public server";
    auto address = address::normalize_server_address(OPEN_SERVER);
    ASSERT_TRUE(address) << address.error();
    EXPECT_FALSE(OPEN_SERVER.ends_with("/"));
    EXPECT_EQ(address->href(), std::string(OPEN_SERVER) + "/");
}

}  // namespace
}  // namespace ruvo::module
