#pragma once

// Which shell commands a page may call. One grant exists: the window labelled
// "settings", for the application's own pages only. Remote pages, the platform
// window and pop-ups get nothing.

#include <string_view>

namespace ruvo::config {

enum class PageOrigin { Local, Remote };

[[nodiscard]] bool is_shell_command_granted(std::string_view window_label, PageOrigin origin, std::string_view module,
                                            std::string_view command);

// Number of commands in the grant, for the record.
[[nodiscard]] std::size_t granted_command_count();

}  // namespace ruvo::config
