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

}  // namespace ruvo::url::detail
