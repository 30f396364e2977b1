#include "url/percent_encoding.h"

#include "url/code_points.h"
#include "url/url.h"

namespace ruvo::url {

namespace detail {

namespace {

bool in_c0_control_set(unsigned char byte) { return byte <= 0x1F || byte >= 0x7F; }

bool in_query_set(unsigned char byte)
{
    return in_c0_control_set(byte) || byte == ' ' || byte == '"' || byte == '#' || byte == '<' || byte == '>';
}

bool in_path_set(unsigned char byte)
{
    return in_query_set(byte) || byte == '?' || byte == '^' || byte == '`' || byte == '{' || byte == '}';
}

bool in_userinfo_set(unsigned char byte)
{
    return in_path_set(byte) || byte == '/' || byte == ':' || byte == ';' || byte == '=' || byte == '@'
        || (byte >= '[' && byte <= '^') || byte == '|';
}

bool in_component_set(unsigned char byte)
{
    return in_userinfo_set(byte) || (byte >= '$' && byte <= '&') || byte == '+' || byte == ',';
}

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set)
{
    switch (set) {
    case EncodeSet::C0Control:
        return in_c0_control_set(byte);
    case EncodeSet::Fragment:
        return in_c0_control_set(byte) || byte == ' ' || byte == '"' || byte == '<' || byte == '>' || byte == '`';
    case EncodeSet::Query:
        return in_query_set(byte);
    case EncodeSet::SpecialQuery:
        return in_query_set(byte) || byte == '\'';
    case EncodeSet::Path:
        return in_path_set(byte);
    case EncodeSet::Userinfo:
        return in_userinfo_set(byte);
    case EncodeSet::Component:
        return in_component_set(byte);
    case EncodeSet::FormUrlencoded:
        return in_component_set(byte) || byte == '!' || (byte >= '\'' && byte <= ')') || byte == '~';
    }
    return true;
}

void append_percent_encoded_byte(std::string& output, unsigned char byte)
{
    static constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
    output.push_back('%');
    output.push_back(HEX_DIGITS[byte >> 4]);
    output.push_back(HEX_DIGITS[byte & 0x0F]);
}

void append_percent_encoded(std::string& output, std::string_view input, EncodeSet set)
{
    for (const char c : input) {
        const auto byte = static_cast<unsigned char>(c);
        if (in_encode_set(byte, set))
            append_percent_encoded_byte(output, byte);
        else
            output.push_back(c);
    }
}

}  // namespace detail

// URL Standard, "Percent-encoded bytes": percent-decode a byte sequence.
std::string percent_decode(std::string_view input)
{
    std::string output;
    output.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        const char byte = input[i];
        if (byte == '%' && i + 2 < input.size() && detail::is_ascii_hex_digit(input[i + 1])
            && detail::is_ascii_hex_digit(input[i + 2])) {
            output.push_back(static_cast<char>(detail::hex_value(input[i + 1]) * 16 + detail::hex_value(input[i + 2])));
            i += 2;
        } else {
            output.push_back(byte);
        }
    }
    return output;
}

}  // namespace ruvo::url
