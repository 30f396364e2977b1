#pragma once

// Code point classes of the Infra Standard used by the URL parser. The parser
// walks UTF-8 bytes: every class here is ASCII, and no byte of a multi-byte
// UTF-8 sequence is ASCII, so testing bytes gives the same answer as testing
// code points.

namespace ruvo::url::detail {

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_upper_alpha(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_ascii_lower_alpha(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_ascii_alpha(char c) { return is_ascii_upper_alpha(c) || is_ascii_lower_alpha(c); }
constexpr bool is_ascii_alphanumeric(char c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
constexpr bool is_ascii_hex_digit(char c)
{
    return is_ascii_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
constexpr bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }
constexpr bool is_c0_control(char c) { return static_cast<unsigned char>(c) <= 0x1F; }
constexpr bool is_c0_control_or_space(char c) { return is_c0_control(c) || c == ' '; }
constexpr bool is_ascii_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

constexpr char to_ascii_lower(char c) { return is_ascii_upper_alpha(c) ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr int hex_value(char c)
{
    if (is_ascii_digit(c))
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return c - 'a' + 10;
}

// Forbidden host code point (URL Standard, "Hosts (domains and IP addresses)").
constexpr bool is_forbidden_host_code_point(char c)
{
    switch (c) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
        return true;
    default:
        return false;
    }
}

// Forbidden domain code point: a forbidden host code point, a C0 control, '%' or DEL.
constexpr bool is_forbidden_domain_code_point(char c)
{
    return is_forbidden_host_code_point(c) || is_c0_control(c) || c == '%' || c == '\x7F';
}

}  // namespace ruvo::url::detail
