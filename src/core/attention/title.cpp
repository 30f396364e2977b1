#include "attention/title.h"

#include <algorithm>
#include <charconv>

#include "common/utf8.h"
#include "module/module.h"

namespace ruvo::attention {

namespace {

std::string_view trim_leading_white_space(std::string_view text)
{
    // The trimmed view lies inside `text`: what precedes it is the leading white space.
    std::string_view core = utf8::trim_white_space(text);
    if (core.empty())
        return {};
    return text.substr(static_cast<std::size_t>(core.data() - text.data()));
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

std::int64_t parse_count(std::string_view text)
{
    if (!text.starts_with('('))
        return 0;
    std::size_t close = text.find(')');
    if (close == std::string_view::npos)
        return 0;
    std::string_view number = text.substr(1, close - 1);
    while (number.ends_with('+'))
        number.remove_suffix(1);

    const bool signed_number = number.starts_with('+') || number.starts_with('-');
    std::string_view digits = number.substr(signed_number ? 1 : 0);
    if (digits.empty() || !std::ranges::all_of(digits, is_digit))
        return 0;
    // from_chars takes a minus sign but no plus sign.
    std::string_view parsed = number.starts_with('-') ? number : digits;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
    if (error != std::errc{} || end != parsed.data() + parsed.size())
        return 0;
    return value;
}

TitleReading parse_title(std::string_view title)
{
    std::string_view text = trim_leading_white_space(title);
    if (!text.starts_with(CALL_MARKER))
        return {.calling = false, .caller = std::nullopt, .count = parse_count(text)};

    while (text.starts_with(CALL_MARKER))
        text.remove_prefix(CALL_MARKER.size());
    text = trim_leading_white_space(text);
    if (text.starts_with('('))
        return {.calling = true, .caller = std::nullopt, .count = parse_count(text)};

    std::size_t separator = text.find(CALLER_SEPARATOR);
    if (separator == std::string_view::npos)
        return {.calling = true, .caller = std::nullopt, .count = parse_count(text)};
    std::string_view name = text.substr(0, separator);
    name = name.substr(0, utf8::prefix_bytes(name, MAX_CALLER_CHARACTERS));
    std::string_view rest = trim_leading_white_space(text.substr(separator + CALLER_SEPARATOR.size()));
    return {.calling = true, .caller = std::string(name), .count = parse_count(rest)};
}

std::string window_title(std::string_view page_title)
{
    std::string_view trimmed = utf8::trim_white_space(page_title);
    if (trimmed.empty())
        return std::string(module::MODULE_NAME);
    if (trimmed.ends_with(module::MODULE_NAME))
        return std::string(trimmed);
    return std::string(trimmed) + std::string(WINDOW_TITLE_SEPARATOR) + std::string(module::MODULE_NAME);
}

}  // namespace ruvo::attention
