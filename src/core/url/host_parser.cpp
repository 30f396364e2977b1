#include "url/host_parser.h"

#include <algorithm>
#include <vector>

#include "common/utf8.h"
#include "url/code_points.h"
#include "url/percent_encoding.h"

namespace ruvo::url {

namespace detail {

namespace {

std::vector<std::string_view> split_on_dots(std::string_view input)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = input.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(input.substr(start));
            return parts;
        }
        parts.push_back(input.substr(start, dot - start));
        start = dot + 1;
    }
}

// Saturates here: any value above 2^32 fails the IPv4 parser anyway.
constexpr std::uint64_t IPV4_NUMBER_LIMIT = std::uint64_t{1} << 40;

// URL Standard, "IPv4 number parser". The validation-error flag it also
// returns only feeds validation errors, which are not reported here.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input)
{
    // 1. If input is the empty string, then return failure.
    if (input.empty())
        return std::nullopt;
    // 2.-4. Pick the radix from a "0x"/"0X" or "0" prefix.
    unsigned radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    // 5. If input is the empty string, then return (0, true).
    if (input.empty())
        return 0;
    // 6. If input contains a code point that is not a radix-R digit, then return failure.
    for (const char c : input) {
        const bool is_digit = radix == 16 ? is_ascii_hex_digit(c)
            : radix == 10                 ? is_ascii_digit(c)
                                          : (c >= '0' && c <= '7');
        if (!is_digit)
            return std::nullopt;
    }
    // 7. Let output be the mathematical integer value that is represented by input in radix-R notation.
    std::uint64_t output = 0;
    for (const char c : input) {
        output = output * radix + static_cast<unsigned>(hex_value(c));
        if (output > IPV4_NUMBER_LIMIT)
            output = IPV4_NUMBER_LIMIT;
    }
    return output;
}

// URL Standard, "opaque-host parser".
std::optional<Host> parse_opaque_host(std::string_view input)
{
    // 1. If input contains a forbidden host code point, host-invalid-code-point validation error, return failure.
    if (std::any_of(input.begin(), input.end(), is_forbidden_host_code_point))
        return std::nullopt;
    // 2.-3. (validation errors only)
    // 4. Return the result of running UTF-8 percent-encode on input using the C0 control percent-encode set.
    Host host;
    host.kind = HostKind::Opaque;
    append_percent_encoded(host.name, input, EncodeSet::C0Control);
    return host;
}

}  // namespace

// URL Standard, "ends in a number checker".
bool ends_in_a_number(std::string_view input)
{
    // 1. Let parts be the result of strictly splitting input on U+002E (.).
    std::vector<std::string_view> parts = split_on_dots(input);
    // 2. If the last item in parts is the empty string, then: if parts's size is 1, return false;
    //    remove the last item from parts.
    if (parts.back().empty()) {
        if (parts.size() == 1)
            return false;
        parts.pop_back();
    }
    // 3. Let last be the last item in parts.
    const std::string_view last = parts.back();
    // 4. If last is non-empty and contains only ASCII digits, then return true.
    if (!last.empty() && std::all_of(last.begin(), last.end(), is_ascii_digit))
        return true;
    // 5. If parsing last as an IPv4 number does not return failure, then return true.
    //    (This equals checking that last starts with "0x" or "0X" followed by hex digits only.)
    if (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X'))
        return std::all_of(last.begin() + 2, last.end(), is_ascii_hex_digit);
    // 6. Return false.
    return false;
}

// URL Standard, "IPv4 parser".
std::optional<std::uint32_t> parse_ipv4(std::string_view input)
{
    // 1. Let parts be the result of strictly splitting input on U+002E (.).
    std::vector<std::string_view> parts = split_on_dots(input);
    // 2. If the last item in parts is the empty string, then: if parts's size is greater than 1,
    //    then remove the last item from parts.
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    // 3. If parts's size is greater than 4, IPv4-too-many-parts validation error, return failure.
    if (parts.size() > 4)
        return std::nullopt;
    // 4.-5. Parse every part as an IPv4 number.
    std::vector<std::uint64_t> numbers;
    for (const std::string_view part : parts) {
        const std::optional<std::uint64_t> number = parse_ipv4_number(part);
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
    }
    // 6.-7. If any but the last item in numbers is greater than 255, then return failure.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255)
            return std::nullopt;
    }
    // 8. If the last item in numbers is greater than or equal to 256^(5 − numbers's size), then return failure.
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit)
        return std::nullopt;
    // 9.-13. The last number fills the remaining bytes; the others take one byte each, from the top.
    std::uint64_t ipv4 = numbers.back();
    numbers.pop_back();
    for (std::size_t counter = 0; counter < numbers.size(); ++counter)
        ipv4 += numbers[counter] << (8 * (3 - counter));
    return static_cast<std::uint32_t>(ipv4);
}

// URL Standard, "IPv6 parser".
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input)
{
    // 1. Let address be a new IPv6 address whose IPv6 pieces are all 0.
    std::array<std::uint16_t, 8> address{};
    // 2. Let pieceIndex be 0.
    std::size_t piece_index = 0;
    // 3. Let compress be null.
    std::optional<std::size_t> compress;
    // 4. Let pointer be a pointer for input.
    std::size_t pointer = 0;
    const auto c = [&]() -> char { return pointer < input.size() ? input[pointer] : '\0'; };
    const auto at_eof = [&] { return pointer >= input.size(); };

    // 5. If c is U+003A (:), then:
    if (c() == ':' && !at_eof()) {
        // 1. If remaining does not start with U+003A (:), IPv6-invalid-compression validation error, return failure.
        if (pointer + 1 >= input.size() || input[pointer + 1] != ':')
            return std::nullopt;
        // 2. Increase pointer by 2.
        pointer += 2;
        // 3. Increase pieceIndex by 1 and then set compress to pieceIndex.
        ++piece_index;
        compress = piece_index;
    }
    // 6. While c is not the EOF code point:
    while (!at_eof()) {
        // 1. If pieceIndex is 8, IPv6-too-many-pieces validation error, return failure.
        if (piece_index == 8)
            return std::nullopt;
        // 2. If c is U+003A (:), then:
        if (c() == ':') {
            // 1. If compress is non-null, IPv6-multiple-compression validation error, return failure.
            if (compress)
                return std::nullopt;
            // 2. Increase pointer and pieceIndex by 1, set compress to pieceIndex, and then continue.
            ++pointer;
            ++piece_index;
            compress = piece_index;
            continue;
        }
        // 3. Let value and length be 0.
        unsigned value = 0;
        std::size_t length = 0;
        // 4. While length is less than 4 and c is an ASCII hex digit, set value to value × 0x10 + c
        //    interpreted as hexadecimal number, and increase pointer and length by 1.
        while (length < 4 && !at_eof() && is_ascii_hex_digit(c())) {
            value = value * 0x10 + static_cast<unsigned>(hex_value(c()));
            ++pointer;
            ++length;
        }
        // 5. If c is U+002E (.), then:
        if (!at_eof() && c() == '.') {
            // 1. If length is 0, IPv4-in-IPv6-invalid-code-point validation error, return failure.
            if (length == 0)
                return std::nullopt;
            // 2. Decrease pointer by length.
            pointer -= length;
            // 3. If pieceIndex is greater than 6, IPv4-in-IPv6-too-many-pieces validation error, return failure.
            if (piece_index > 6)
                return std::nullopt;
            // 4. Let numbersSeen be 0.
            int numbers_seen = 0;
            // 5. While c is not the EOF code point:
            while (!at_eof()) {
                // 1. Let ipv4Piece be null.
                std::optional<unsigned> ipv4_piece;
                // 2. If numbersSeen is greater than 0, then: if c is a U+002E (.) and numbersSeen
                //    is less than 4, then increase pointer by 1; otherwise, failure.
                if (numbers_seen > 0) {
                    if (c() == '.' && numbers_seen < 4)
                        ++pointer;
                    else
                        return std::nullopt;
                }
                // 3. If c is not an ASCII digit, IPv4-in-IPv6-invalid-code-point validation error, return failure.
                if (at_eof() || !is_ascii_digit(c()))
                    return std::nullopt;
                // 4. While c is an ASCII digit:
                while (!at_eof() && is_ascii_digit(c())) {
                    // 1. Let number be c interpreted as decimal number.
                    const auto number = static_cast<unsigned>(c() - '0');
                    // 2. If ipv4Piece is null, set it to number; otherwise, if ipv4Piece is 0,
                    //    failure; otherwise, set ipv4Piece to ipv4Piece × 10 + number.
                    if (!ipv4_piece)
                        ipv4_piece = number;
                    else if (*ipv4_piece == 0)
                        return std::nullopt;
                    else
                        ipv4_piece = *ipv4_piece * 10 + number;
                    // 3. If ipv4Piece is greater than 255, IPv4-in-IPv6-out-of-range-part validation error, return failure.
                    if (*ipv4_piece > 255)
                        return std::nullopt;
                    // 4. Increase pointer by 1.
                    ++pointer;
                }
                // 5. Set address[pieceIndex] to address[pieceIndex] × 0x100 + ipv4Piece.
                address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                // 6. Increase numbersSeen by 1.
                ++numbers_seen;
                // 7. If numbersSeen is 2 or 4, then increase pieceIndex by 1.
                if (numbers_seen == 2 || numbers_seen == 4)
                    ++piece_index;
            }
            // 6. If numbersSeen is not 4, IPv4-in-IPv6-too-few-parts validation error, return failure.
            if (numbers_seen != 4)
                return std::nullopt;
            // 7. Break.
            break;
        }
        // 6. Otherwise, if c is U+003A (:): increase pointer by 1; if c is the EOF code point,
        //    IPv6-invalid-code-point validation error, return failure.
        if (!at_eof() && c() == ':') {
            ++pointer;
            if (at_eof())
                return std::nullopt;
        } else if (!at_eof()) {
            // 7. Otherwise, if c is not the EOF code point, IPv6-invalid-code-point validation error, return failure.
            return std::nullopt;
        }
        // 8. Set address[pieceIndex] to value.
        address[piece_index] = static_cast<std::uint16_t>(value);
        // 9. Increase pieceIndex by 1.
        ++piece_index;
    }
    // 7. If compress is non-null, then move the pieces after compress to the end.
    if (compress) {
        std::size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        // 8. Otherwise, if compress is null and pieceIndex is not 8, IPv6-too-few-pieces validation error, return failure.
        return std::nullopt;
    }
    // 9. Return address.
    return address;
}

// URL Standard, "Host parsing": the host parser.
std::optional<Host> parse_host(std::string_view input, HostSyntax syntax)
{
    // 1. If input starts with U+005B ([), then:
    if (!input.empty() && input.front() == '[') {
        // 1. If input does not end with U+005D (]), IPv6-unclosed validation error, return failure.
        if (input.size() < 2 || input.back() != ']')
            return std::nullopt;
        // 2. Return the result of IPv6 parsing input with its leading U+005B ([) and trailing U+005D (]) removed.
        const auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address)
            return std::nullopt;
        Host host;
        host.kind = HostKind::Ipv6;
        host.ipv6 = *address;
        return host;
    }
    // 2. If isOpaque is true, then return the result of opaque-host parsing input.
    if (syntax == HostSyntax::Opaque)
        return parse_opaque_host(input);
    // 3. Assert: input is not the empty string.
    if (input.empty())
        return std::nullopt;
    // 4. Let domain be the result of running UTF-8 decode without BOM on the percent-decoding of input.
    const std::string domain = utf8::decode_without_bom(percent_decode(input));
    // 5. Let asciiDomain be the result of running domain to ASCII with domain and false.
    std::optional<std::string> ascii_domain = domain_to_ascii(domain, false);
    // 6. If asciiDomain is failure, then return failure.
    if (!ascii_domain)
        return std::nullopt;
    // 7. If asciiDomain contains a forbidden domain code point, domain-invalid-code-point validation error,
    //    return failure.
    if (std::any_of(ascii_domain->begin(), ascii_domain->end(), is_forbidden_domain_code_point))
        return std::nullopt;
    Host host;
    // 8. If asciiDomain ends in a number, then return the result of IPv4 parsing asciiDomain.
    if (ends_in_a_number(*ascii_domain)) {
        const std::optional<std::uint32_t> address = parse_ipv4(*ascii_domain);
        if (!address)
            return std::nullopt;
        host.kind = HostKind::Ipv4;
        host.ipv4 = *address;
        return host;
    }
    // 9. Return asciiDomain.
    host.kind = HostKind::Domain;
    host.name = std::move(*ascii_domain);
    return host;
}

// URL Standard, "Host serializing": the IPv4 serializer.
std::string serialize_ipv4(std::uint32_t address)
{
    std::string output;
    for (int shift = 24; shift >= 0; shift -= 8) {
        output += std::to_string((address >> shift) & 0xFF);
        if (shift != 0)
            output.push_back('.');
    }
    return output;
}

// URL Standard, "Host serializing": the IPv6 serializer.
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address)
{
    // 2. Let compress be the index of the first of the longest sequences of 0 pieces longer than 1.
    std::optional<std::size_t> compress;
    std::size_t longest = 1;
    for (std::size_t start = 0; start < address.size();) {
        if (address[start] != 0) {
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < address.size() && address[end] == 0)
            ++end;
        if (end - start > longest) {
            longest = end - start;
            compress = start;
        }
        start = end;
    }
    // 3.-4. Write the pieces in lowercase hexadecimal, skipping the compressed zeros.
    static constexpr char HEX_DIGITS[] = "0123456789abcdef";
    std::string output;
    bool ignore0 = false;
    for (std::size_t piece_index = 0; piece_index < address.size(); ++piece_index) {
        if (ignore0 && address[piece_index] == 0)
            continue;
        ignore0 = false;
        if (compress == piece_index) {
            output += piece_index == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        const unsigned piece = address[piece_index];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (piece >> shift) & 0xF;
            if (digit != 0 || started || shift == 0) {
                output.push_back(HEX_DIGITS[digit]);
                started = true;
            }
        }
        if (piece_index != 7)
            output.push_back(':');
    }
    return output;
}

}  // namespace detail

// URL Standard, "Host serializing": the host serializer.
std::string Host::serialize() const
{
    switch (kind) {
    case HostKind::Ipv4:
        return detail::serialize_ipv4(ipv4);
    case HostKind::Ipv6:
        return "[" + detail::serialize_ipv6(ipv6) + "]";
    case HostKind::Domain:
    case HostKind::Opaque:
    case HostKind::Empty:
        return name;
    }
    return name;
}

}  // namespace ruvo::url
