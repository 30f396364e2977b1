#pragma once

// Everything that ties this build to the Ruvo module of the platform.

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace ruvo::module {

inline constexpr std::string_view MODULE_NAME = "Ruvo";
inline constexpr std::string_view START_ROUTE = "/ruvo/";
inline constexpr std::array<std::string_view, 2> DEEP_LINK_SCHEMES = {"tavi-ruvo", "tavi-team"};
inline constexpr std::string_view SIGNUP_TOOL = "meet";

// The public server for personal accounts, fixed at build time; may be blank.
extern const std::string_view OPEN_SERVER;

// True when OPEN_SERVER names something other than white space.
[[nodiscard]] bool has_open_server();

struct MenuPage {
    std::string_view id;
    std::string_view label;
    std::string_view route;
    // "CmdOrCtrl+Shift+X" form; empty when the page has no shortcut.
    std::string_view accelerator;

    [[nodiscard]] bool has_accelerator() const { return !accelerator.empty(); }
};

inline constexpr std::array<MenuPage, 13> MENU_PAGES = {{
    {"home", "Accueil", "/ruvo/", "CmdOrCtrl+Shift+H"},
    {"chats", "Discussions", "/ruvo/?tab=chats", ""},
    {"activity", "Activité", "/ruvo/?tab=notifications", ""},
    {"meetings", "Réunions", "/ruvo/?tab=meetings", "CmdOrCtrl+Shift+M"},
    {"exchanges", "Échanges", "/ruvo/?tab=exchanges", ""},
    {"rooms", "Salles de réunion", "/ruvo/?tab=meetings&view=salles", "CmdOrCtrl+Shift+L"},
    {"join_code", "Rejoindre par identifiant…", "/ruvo/code/", "CmdOrCtrl+Shift+J"},
    {"meeting_rules", "Règles des réunions", "/ruvo/parametrage/", ""},
    {"files", "Mes fichiers", "/cloud/", "CmdOrCtrl+Shift+F"},
    {"recent", "Récents", "/cloud/?view=recent", ""},
    {"shared", "Partagés avec moi", "/cloud/?view=shared", "CmdOrCtrl+Shift+P"},
    {"recordings", "Enregistrements de réunions", "/cloud/?view=meetings", ""},
    {"trash", "Corbeille", "/cloud/?view=trash", ""},
}};

struct MenuGroup {
    std::string_view label;
    std::span<const std::string_view> page_ids;
};

namespace detail {
inline constexpr std::array<std::string_view, 4> SPACES = {"home", "chats", "activity", "exchanges"};
inline constexpr std::array<std::string_view, 4> MEETINGS = {"meetings", "rooms", "join_code", "meeting_rules"};
inline constexpr std::array<std::string_view, 5> CLOUD = {"files", "recent", "shared", "recordings", "trash"};
}  // namespace detail

inline constexpr std::array<MenuGroup, 3> MENU_GROUPS = {{
    {"Espaces", detail::SPACES},
    {"Réunions", detail::MEETINGS},
    {"Cloud", detail::CLOUD},
}};

// Exact, case-sensitive lookup by id.
[[nodiscard]] std::optional<MenuPage> find_page(std::string_view id);

}  // namespace ruvo::module
