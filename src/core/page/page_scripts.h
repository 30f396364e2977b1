#pragma once

// Text the desktop runs in the platform's pages: the shell description with
// the "Connexion serveur…" link before the page's own scripts, and notices
// through the page's own TAVIAlerts object.

#include <string>
#include <string_view>

namespace ruvo::page {

enum class NoticeKind { Info, Success, Error };

// The operating system's identifier in the shell description.
inline constexpr std::string_view SHELL_OS = "linux";

// The desktop-link script alone (also served as /platform-toolbar.js).
[[nodiscard]] std::string_view desktop_link_script();

// Shell description, a line feed, then the desktop-link script.
[[nodiscard]] std::string initialization_script();

// Calls TAVIAlerts.<kind>(text) when the page offers that function.
[[nodiscard]] std::string page_notice_script(NoticeKind kind, std::string_view text);

// Calls one of the launcher's entry points (launcher::entry_point) on its
// frozen object. Unguarded: a missing entry point throws in the page instead
// of doing nothing unnoticed.
[[nodiscard]] std::string launcher_entry_script(std::string_view entry_point);

}  // namespace ruvo::page
