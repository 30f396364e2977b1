#include "url/utf8.h"

namespace ruvo::url::detail {

namespace {

constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

}  // namespace

// Follows the Encoding Standard's UTF-8 decoder; a complete sequence is copied
// as it was, since it is already the UTF-8 encoding of its code point.
std::string utf8_decode_without_bom(std::string_view bytes)
{
    std::string output;
    output.reserve(bytes.size());
    int bytes_needed = 0;
    int bytes_seen = 0;
    unsigned lower_boundary = 0x80;
    unsigned upper_boundary = 0xBF;
    std::size_t sequence_start = 0;

    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned byte = static_cast<unsigned char>(bytes[i]);
        if (bytes_needed == 0) {
            sequence_start = i;
            if (byte <= 0x7F) {
                output.push_back(bytes[i]);
            } else if (byte >= 0xC2 && byte <= 0xDF) {
                bytes_needed = 1;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                if (byte == 0xE0)
                    lower_boundary = 0xA0;
                if (byte == 0xED)
                    upper_boundary = 0x9F;
                bytes_needed = 2;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                if (byte == 0xF0)
                    lower_boundary = 0x90;
                if (byte == 0xF4)
                    upper_boundary = 0x8F;
                bytes_needed = 3;
            } else {
                output.append(REPLACEMENT_CHARACTER);
            }
            ++i;
            continue;
        }
        if (byte < lower_boundary || byte > upper_boundary) {
            // The byte is not consumed: it starts the next sequence.
            bytes_needed = 0;
            bytes_seen = 0;
            lower_boundary = 0x80;
            upper_boundary = 0xBF;
            output.append(REPLACEMENT_CHARACTER);
            continue;
        }
        lower_boundary = 0x80;
        upper_boundary = 0xBF;
        ++bytes_seen;
        ++i;
        if (bytes_seen == bytes_needed) {
            output.append(bytes.substr(sequence_start, i - sequence_start));
            bytes_needed = 0;
            bytes_seen = 0;
        }
    }
    if (bytes_needed != 0)
        output.append(REPLACEMENT_CHARACTER);
    return output;
}

std::u32string code_points_of_valid_utf8(std::string_view text)
{
    std::u32string code_points;
    code_points.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code_point = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            code_point = (code_point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        code_points.push_back(code_point);
        i += length;
    }
    return code_points;
}

void append_utf8(std::string& output, char32_t code_point)
{
    const auto byte = [](char32_t value) { return static_cast<char>(static_cast<unsigned char>(value)); };
    if (code_point < 0x80) {
        output.push_back(byte(code_point));
    } else if (code_point < 0x800) {
        output.push_back(byte(0xC0 | (code_point >> 6)));
        output.push_back(byte(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        output.push_back(byte(0xE0 | (code_point >> 12)));
        output.push_back(byte(0x80 | ((code_point >> 6) & 0x3F)));
        output.push_back(byte(0x80 | (code_point & 0x3F)));
    } else {
        output.push_back(byte(0xF0 | (code_point >> 18)));
        output.push_back(byte(0x80 | ((code_point >> 12) & 0x3F)));
        output.push_back(byte(0x80 | ((code_point >> 6) & 0x3F)));
        output.push_back(byte(0x80 | (code_point & 0x3F)));
    }
}

}  // namespace ruvo::url::detail
