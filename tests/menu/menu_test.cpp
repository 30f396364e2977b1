#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "menu/menu.h"
#include "module/module.h"
#include "support/case_name.h"
#include "support/fake_window_shell.h"

namespace ruvo::menu {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// One expected item: a standard one, or an id with its text and accelerator.
struct Expected {
    std::optional<StandardItem> standard;
    std::string id;
    std::string text;
    std::string accelerator;
};

Expected std_item(StandardItem item)
{
    return {item, "", "", ""};
}

Expected own_item(std::string id, std::string text, std::string accelerator = "")
{
    return {std::nullopt, std::move(id), std::move(text), std::move(accelerator)};
}

void expect_item(const MenuItem& item, const Expected& expected)
{
    EXPECT_EQ(item.standard, expected.standard) << item.text;
    if (expected.standard) {
        EXPECT_EQ(item.id, "");
        EXPECT_EQ(item.text, standard_text(*expected.standard));
        EXPECT_EQ(item.accelerator, standard_accelerator(*expected.standard));
        EXPECT_EQ(item.action, standard_action(*expected.standard));
    } else {
        EXPECT_EQ(item.id, expected.id);
        EXPECT_EQ(item.text, expected.text);
        EXPECT_EQ(item.accelerator, expected.accelerator);
        EXPECT_EQ(item.action, action_name(expected.id));
    }
}

struct FixedMenuCase {
    const char* name;
    std::size_t index;
    std::string title;
    std::vector<std::vector<Expected>> sections;
};

class FixedMenus : public testing::TestWithParam<FixedMenuCase> {};

TEST_P(FixedMenus, HoldTheirItemsInOrder)
{
    const FixedMenuCase& row = GetParam();
    const std::vector<Menu> bar = menu_bar();
    ASSERT_LT(row.index, bar.size());
    const Menu& menu = bar[row.index];
    EXPECT_EQ(menu.title, row.title);
    ASSERT_EQ(menu.sections.size(), row.sections.size());
    for (std::size_t s = 0; s < row.sections.size(); ++s) {
        ASSERT_EQ(menu.sections[s].size(), row.sections[s].size()) << "section " << s;
        for (std::size_t i = 0; i < row.sections[s].size(); ++i)
            expect_item(menu.sections[s][i], row.sections[s][i]);
    }
}

using enum StandardItem;

INSTANTIATE_TEST_SUITE_P(
    Bar, FixedMenus,
    testing::Values(
        FixedMenuCase{"Application", 0, "Ruvo",
                      {{std_item(About), own_item("update", "Rechercher une mise à jour\u2026")},
                       {own_item("server", "Connexion serveur\u2026", "CmdOrCtrl+,")},
                       {std_item(Quit)}}},
        FixedMenuCase{"Edition", 1, "Édition",
                      {{std_item(Undo), std_item(Redo)},
                       {std_item(Cut), std_item(Copy), std_item(Paste), std_item(SelectAll)}}},
        FixedMenuCase{"View", 5, "Affichage",
                      {{own_item("zoom-in", "Agrandir", "CmdOrCtrl+="), own_item("zoom-out", "Réduire", "CmdOrCtrl+-"),
                        own_item("zoom-reset", "Taille réelle", "CmdOrCtrl+0")},
                       {std_item(ToggleFullScreen)}}},
        FixedMenuCase{"Window", 6, "Fenêtre", {{std_item(Minimize), std_item(Maximize)}, {std_item(CloseWindow)}}}),
    testing_support::CaseName{});

TEST(MenuBar, HasSevenMenusWithOnePerPageGroup)
{
    const std::vector<Menu> bar = menu_bar();
    ASSERT_EQ(bar.size(), 7u);
    std::set<std::string> page_ids;
    for (std::size_t g = 0; g < module::MENU_GROUPS.size(); ++g) {
        const Menu& menu = bar[2 + g];
        const module::MenuGroup& group = module::MENU_GROUPS[g];
        EXPECT_EQ(menu.title, group.label);
        ASSERT_EQ(menu.sections.size(), g == 0 ? 2u : 1u) << group.label;
        ASSERT_EQ(menu.sections[0].size(), group.page_ids.size()) << group.label;
        for (std::size_t i = 0; i < group.page_ids.size(); ++i) {
            const module::MenuPage page = *module::find_page(group.page_ids[i]);
            expect_item(menu.sections[0][i], own_item("page:" + std::string(page.id), std::string(page.label),
                                                      std::string(page.accelerator)));
            page_ids.insert(std::string(page.id));
        }
    }
    EXPECT_EQ(page_ids.size(), module::MENU_PAGES.size());
    EXPECT_EQ(page_ids.size(), 13u);
    const std::vector<MenuItem>& platform = bar[2].sections[1];
    ASSERT_EQ(platform.size(), 2u);
    expect_item(platform[0], own_item("full", "Ouvrir la plateforme TAVI complète"));
    expect_item(platform[1], own_item("reload", "Recharger la page", "CmdOrCtrl+R"));
}

TEST(MenuBar, GroupIdWithoutAPageGivesNoItem)
{
    const std::array<std::string_view, 3> ids = {"home", "nowhere", "trash"};
    const Menu menu = page_group_menu({"Essai", ids}, false);
    EXPECT_EQ(menu.title, "Essai");
    ASSERT_EQ(menu.sections.size(), 1u);
    ASSERT_EQ(menu.sections[0].size(), 2u);
    EXPECT_EQ(menu.sections[0][0].id, "page:home");
    EXPECT_EQ(menu.sections[0][1].id, "page:trash");
}

TEST(MenuBar, ActionNamesAreUniqueAndValid)
{
    std::set<std::string> seen;
    for (const Menu& menu : menu_bar()) {
        for (const auto& section : menu.sections) {
            EXPECT_FALSE(section.empty()) << menu.title;
            for (const MenuItem& item : section) {
                EXPECT_FALSE(item.action.empty()) << item.text;
                EXPECT_EQ(item.action.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                        "0123456789-."),
                          std::string::npos)
                    << item.action;
                EXPECT_TRUE(seen.insert(item.action).second) << item.action;
            }
        }
    }
    EXPECT_EQ(seen.size(), 32u);
}

TEST(MenuBar, EveryAcceleratorConvertsForGtk)
{
    std::size_t with_accelerator = 0;
    for (const Menu& menu : menu_bar()) {
        for (const auto& section : menu.sections) {
            for (const MenuItem& item : section) {
                if (item.accelerator.empty())
                    continue;
                ++with_accelerator;
                EXPECT_TRUE(gtk_accelerator(item.accelerator)) << item.accelerator;
            }
        }
    }
    EXPECT_EQ(with_accelerator, 20u);
}

struct StandardCase {
    const char* name;
    StandardItem item;
    std::string text;
    std::string accelerator;
    std::string action;
};

class StandardItems : public testing::TestWithParam<StandardCase> {};

TEST_P(StandardItems, HaveFrenchTextAndShortcut)
{
    const StandardCase& row = GetParam();
    EXPECT_EQ(standard_text(row.item), row.text);
    EXPECT_EQ(standard_accelerator(row.item), row.accelerator);
    EXPECT_EQ(standard_action(row.item), row.action);
}

INSTANTIATE_TEST_SUITE_P(
    Items, StandardItems,
    testing::Values(StandardCase{"About", About, "À propos de Ruvo", "", "about"},
                    StandardCase{"Quit", Quit, "Quitter", "CmdOrCtrl+Q", "quit"},
                    StandardCase{"Undo", Undo, "Annuler", "CmdOrCtrl+Z", "undo"},
                    StandardCase{"Redo", Redo, "Rétablir", "CmdOrCtrl+Shift+Z", "redo"},
                    StandardCase{"Cut", Cut, "Couper", "CmdOrCtrl+X", "cut"},
                    StandardCase{"Copy", Copy, "Copier", "CmdOrCtrl+C", "copy"},
                    StandardCase{"Paste", Paste, "Coller", "CmdOrCtrl+V", "paste"},
                    StandardCase{"SelectAll", SelectAll, "Tout sélectionner", "CmdOrCtrl+A", "select-all"},
                    StandardCase{"ToggleFullScreen", ToggleFullScreen, "Plein écran", "F11", "full-screen"},
                    StandardCase{"Minimize", Minimize, "Réduire la fenêtre", "", "minimize"},
                    StandardCase{"Maximize", Maximize, "Agrandir la fenêtre", "", "maximize"},
                    StandardCase{"CloseWindow", CloseWindow, "Fermer la fenêtre", "CmdOrCtrl+W", "close-window"}),
    testing_support::CaseName{});

struct AcceleratorCase {
    const char* name;
    std::string accelerator;
    std::optional<std::string> expected;
};

class GtkAccelerator : public testing::TestWithParam<AcceleratorCase> {};

TEST_P(GtkAccelerator, UsesGtkSyntax)
{
    EXPECT_EQ(gtk_accelerator(GetParam().accelerator), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Accelerators, GtkAccelerator,
    testing::Values(AcceleratorCase{"Comma", "CmdOrCtrl+,", "<Primary>comma"},
                    AcceleratorCase{"Letter", "CmdOrCtrl+R", "<Primary>r"},
                    AcceleratorCase{"Equal", "CmdOrCtrl+=", "<Primary>equal"},
                    AcceleratorCase{"Minus", "CmdOrCtrl+-", "<Primary>minus"},
                    AcceleratorCase{"Digit", "CmdOrCtrl+0", "<Primary>0"},
                    AcceleratorCase{"FunctionKey", "F11", "F11"},
                    AcceleratorCase{"ShiftLetter", "CmdOrCtrl+Shift+Z", "<Primary><Shift>z"},
                    AcceleratorCase{"PageShortcut", "CmdOrCtrl+Shift+H", "<Primary><Shift>h"},
                    AcceleratorCase{"OtherModifiers", "Ctrl+Alt+Super+Delete", "<Control><Alt><Super>Delete"},
                    AcceleratorCase{"LowerCaseLetter", "Shift+a", "<Shift>a"},
                    AcceleratorCase{"NamedPlus", "CmdOrCtrl+Plus", "<Primary>plus"},
                    AcceleratorCase{"LastFunctionKey", "F24", "F24"},
                    AcceleratorCase{"NoSuchFunctionKey", "F25", std::nullopt},
                    AcceleratorCase{"FunctionKeyZero", "F0", std::nullopt},
                    AcceleratorCase{"Empty", "", std::nullopt},
                    AcceleratorCase{"ModifierWithoutKey", "CmdOrCtrl+", std::nullopt},
                    AcceleratorCase{"DoublePlus", "CmdOrCtrl++", std::nullopt},
                    AcceleratorCase{"UnknownModifier", "Hyper+X", std::nullopt},
                    AcceleratorCase{"ModifierAlone", "Shift", std::nullopt},
                    AcceleratorCase{"UnknownKey", "CmdOrCtrl+é", std::nullopt},
                    AcceleratorCase{"ModifierCaseMatters", "cmdorctrl+R", std::nullopt}),
    testing_support::CaseName{});

TEST(ActionName, KeepsOnlyActionCharacters)
{
    EXPECT_EQ(action_name("page:join_code"), "page-join-code");
    EXPECT_EQ(action_name("zoom-in"), "zoom-in");
    EXPECT_EQ(action_name("v1.2"), "v1.2");
    EXPECT_EQ(action_name("a b/é"), "a-b---");
}

// Every hook records what it was asked, one line each.
struct RecordingEnvironment {
    std::vector<std::string> calls;
    std::string active;
    bool open_succeeds = true;

    MenuEnvironment environment()
    {
        return {
            .open_platform_window =
                [this](std::string_view route) -> Status {
                calls.push_back("open " + std::string(route));
                if (open_succeeds)
                    return ok();
                return Failure{"Aucun serveur n’est encore configuré."};
            },
            .show_settings_window =
                [this](bool drawer) { calls.push_back(drawer ? "settings drawer" : "settings"); },
            .active_server = [this] { return active; },
            .open_external = [this](std::string_view url) { calls.push_back("external " + std::string(url)); },
            .reload_platform = [this] { calls.push_back("reload"); },
            .check_for_updates_interactive = [this] { calls.push_back("updates"); },
            .change_zoom =
                [this](ZoomMode mode, double step) {
                    calls.push_back(mode == ZoomMode::Reset ? "zoom reset"
                                                            : "zoom relative " + std::to_string(step));
                },
        };
    }
};

struct DispatchCase {
    const char* name;
    std::string id;
    std::string active;
    bool open_succeeds;
    std::vector<std::string> expected;
};

class Dispatch : public testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, RunsTheItem)
{
    const DispatchCase& row = GetParam();
    RecordingEnvironment recording{{}, row.active, row.open_succeeds};
    MenuEnvironment environment = recording.environment();
    handle_menu_item(row.id, environment);
    EXPECT_EQ(recording.calls, row.expected);
}

const char* const SERVER = "https://a.example/";

INSTANTIATE_TEST_SUITE_P(
    Items, Dispatch,
    testing::Values(
        DispatchCase{"Page", "page:home", SERVER, true, {"open /ruvo/"}},
        DispatchCase{"PageWithQuery", "page:rooms", SERVER, true, {"open /ruvo/?tab=meetings&view=salles"}},
        DispatchCase{"PageNotOpened", "page:files", SERVER, false, {"open /cloud/", "settings"}},
        DispatchCase{"UnknownPage", "page:nowhere", SERVER, true, {}},
        DispatchCase{"PageIdIsCaseSensitive", "page:Home", SERVER, true, {}},
        DispatchCase{"PrefixAlone", "page:", SERVER, true, {}},
        DispatchCase{"PageIdWithoutPrefix", "home", SERVER, true, {}},
        DispatchCase{"FullPlatform", "full", SERVER, true, {"external https://a.example/dashboard/"}},
        DispatchCase{"FullPlatformWithPort", "full", "https://b.example:8443/", true,
                     {"external https://b.example:8443/dashboard/"}},
        DispatchCase{"FullPlatformWithoutServer", "full", "", true, {"settings"}},
        DispatchCase{"FullPlatformInvalidServer", "full", "ftp://a.example/", true, {"settings"}},
        DispatchCase{"Reload", "reload", SERVER, true, {"reload"}},
        DispatchCase{"Server", "server", SERVER, true, {"settings drawer"}},
        DispatchCase{"Update", "update", SERVER, true, {"updates"}},
        DispatchCase{"ZoomIn", "zoom-in", SERVER, true, {"zoom relative " + std::to_string(0.1)}},
        DispatchCase{"ZoomOut", "zoom-out", SERVER, true, {"zoom relative " + std::to_string(-0.1)}},
        DispatchCase{"ZoomReset", "zoom-reset", SERVER, true, {"zoom reset"}},
        DispatchCase{"StandardAction", "about", SERVER, true, {}},
        DispatchCase{"ActionNameIsNotAnId", "page-home", SERVER, true, {}},
        DispatchCase{"Empty", "", SERVER, true, {}},
        DispatchCase{"CaseMatters", "Reload", SERVER, true, {}}),
    testing_support::CaseName{});

TEST(Dispatch, EmptyHooksDoNothingButShowSettingsForAPage)
{
    std::vector<bool> shown;
    MenuEnvironment environment;
    environment.show_settings_window = [&](bool drawer) { shown.push_back(drawer); };
    for (std::string_view id : {"full", "reload", "update", "zoom-in", "zoom-reset", "page:home"})
        handle_menu_item(id, environment);
    EXPECT_THAT(shown, ElementsAre(false, false));
}

TEST(Reload, OnlyThePlatformWindow)
{
    testing_support::FakeWindowShell shell;
    shell.windows["settings"] = {};
    shell.windows["popup-1"] = {};
    reload_platform_window(shell);
    EXPECT_THAT(shell.take_calls(), IsEmpty());

    shell.windows["main"] = {};
    reload_platform_window(shell);
    EXPECT_THAT(shell.take_calls(), ElementsAre("script main location.reload()"));
}

}  // namespace
}  // namespace ruvo::menu
