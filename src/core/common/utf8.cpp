#include "common/utf8.h"

#include <array>

namespace ruvo::utf8 {

namespace {

constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

struct Sequence {
    std::size_t length;  // bytes taken: the whole sequence, or the invalid part to replace
    bool valid;
};

// The sequence starting at text[i]. An invalid one is cut where the Encoding
// Standard's UTF-8 decoder gives up: a bad lead byte alone, else the bytes
// before the first unexpected one (which starts the next sequence), else up to
// the end of the text. Each such part is one U+FFFD.
Sequence sequence_at(std::string_view text, std::size_t i)
{
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return {1, true};
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;  // overlong
        if (lead == 0xED)
            high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;  // overlong
        if (lead == 0xF4)
            high = 0x8F;  // past U+10FFFF
    } else {
        return {1, false};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k == text.size())
            return {k, false};
        if (byte(i + k) < low || byte(i + k) > high)
            return {k, false};
        low = 0x80;
        high = 0xBF;
    }
    return {length, true};
}

// UTF-8 forms of the Unicode White_Space property.
constexpr std::array<std::string_view, 25> WHITE_SPACE = {
    "\t", "\n", "\v", "\f", "\r", " ",
    "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
    "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

}  // namespace

bool is_valid(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const Sequence sequence = sequence_at(text, i);
        if (!sequence.valid)
            return false;
        i += sequence.length;
    }
    return true;
}

// A valid sequence is copied as it was: it already encodes its code point.
std::string decode_without_bom(std::string_view bytes)
{
    std::string output;
    output.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Sequence sequence = sequence_at(bytes, i);
        if (sequence.valid)
            output.append(bytes.substr(i, sequence.length));
        else
            output.append(REPLACEMENT_CHARACTER);
        i += sequence.length;
    }
    return output;
}

std::u32string code_points(std::string_view valid_text)
{
    std::u32string result;
    result.reserve(valid_text.size());
    std::size_t i = 0;
    while (i < valid_text.size()) {
        const unsigned lead = static_cast<unsigned char>(valid_text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code_point = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        for (std::size_t k = 1; k < length && i + k < valid_text.size(); ++k)
            code_point = (code_point << 6) | (static_cast<unsigned char>(valid_text[i + k]) & 0x3F);
        result.push_back(code_point);
        i += length;
    }
    return result;
}

void append_code_point(std::string& output, char32_t code_point)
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

std::size_t scalar_count(std::string_view text)
{
    std::size_t count = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

std::size_t prefix_bytes(std::string_view text, std::size_t count)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == count)
                return i;
            ++seen;
        }
    }
    return text.size();
}

bool has_control_character(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F)
            return true;
        // C1 controls are two bytes in UTF-8: C2 80 to C2 9F.
        if (byte == 0xC2 && i + 1 < text.size()) {
            auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return true;
        }
    }
    return false;
}

std::string_view trim_white_space(std::string_view text)
{
    // Matching whole encoded sequences at either end is safe: a lead byte never
    // continues the character before it.
    bool trimmed = true;
    while (trimmed && !text.empty()) {
        trimmed = false;
        for (std::string_view space : WHITE_SPACE) {
            if (text.starts_with(space)) {
                text.remove_prefix(space.size());
                trimmed = true;
            }
            if (text.ends_with(space)) {
                text.remove_suffix(space.size());
                trimmed = true;
            }
        }
    }
    return text;
}

std::string shortened(std::string_view text, std::size_t count)
{
    std::string shown = decode_without_bom(text);
    std::size_t kept = prefix_bytes(shown, count);
    if (kept < shown.size()) {
        shown.resize(kept);
        shown += "…";
    }
    return shown;
}

}  // namespace ruvo::utf8
