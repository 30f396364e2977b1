#pragma once

// What the platform page says through its title: "📞 Name · (3) …" while a
// call rings, "(3) …" when items are unread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ruvo::attention {

// U+1F4DE TELEPHONE RECEIVER, put first by the page while a call rings.
inline constexpr std::string_view CALL_MARKER = "\xF0\x9F\x93\x9E";
// " · ": between the caller's name and the count.
inline constexpr std::string_view CALLER_SEPARATOR = " \xC2\xB7 ";
inline constexpr std::size_t MAX_CALLER_CHARACTERS = 80;
// Between the page's title and the module name in the window title.
inline constexpr std::string_view WINDOW_TITLE_SEPARATOR = " \u2014 ";

struct TitleReading {
    bool calling = false;
    // Present but possibly empty when the page named a caller.
    std::optional<std::string> caller;
    std::int64_t count = 0;

    bool operator==(const TitleReading&) const = default;
};

[[nodiscard]] TitleReading parse_title(std::string_view title);

// The count in "(N)" at the start of the text ("99+" reads 99); 0 when absent or unreadable.
[[nodiscard]] std::int64_t parse_count(std::string_view text);

// The window's own title for a page title: trimmed, ending with "Ruvo".
[[nodiscard]] std::string window_title(std::string_view page_title);

}  // namespace ruvo::attention
