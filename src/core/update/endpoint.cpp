#include "update/endpoint.h"

#include <array>
#include <optional>

#include "address/server_address.h"
#include "config/identity.h"
#include "url/url.h"

namespace ruvo::update {

namespace {

char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Length of one brace at `at`, plain or percent-encoded; 0 when there is none.
std::size_t brace_at(std::string_view text, std::size_t at, char brace, char hex_digit)
{
    if (at < text.size() && text[at] == brace)
        return 1;
    if (at + 2 < text.size() && text[at] == '%' && text[at + 1] == '7' && ascii_lower(text[at + 2]) == hex_digit)
        return 3;
    return 0;
}

std::size_t double_brace_at(std::string_view text, std::size_t at, char brace, char hex_digit)
{
    std::size_t first = brace_at(text, at, brace, hex_digit);
    if (first == 0)
        return 0;
    std::size_t second = brace_at(text, at + first, brace, hex_digit);
    return second == 0 ? 0 : first + second;
}

bool is_unreserved(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

// A value becomes one path segment, whatever it holds.
std::string encode_segment(std::string_view value)
{
    constexpr std::string_view HEX = "0123456789ABCDEF";
    std::string out;
    for (char c : value) {
        if (is_unreserved(c)) {
            out += c;
        } else {
            auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += HEX[byte >> 4];
            out += HEX[byte & 0x0F];
        }
    }
    return out;
}

}  // namespace

std::string_view running_arch()
{
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__i386__)
    return "i686";
#elif defined(__arm__)
    return "armv7";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#else
    return "unknown";
#endif
}

UpdateTarget running_target()
{
    return UpdateTarget{std::string(TARGET_OS), std::string(running_arch()), std::string(config::RELEASE_VERSION),
                        std::string(BUNDLE_TYPE)};
}

Result<std::string> update_endpoint(std::string_view active)
{
    auto server = address::active_server_address(active);
    if (!server || server->scheme() != "https")
        return Failure{std::string(MESSAGE_NO_UPDATE_SERVER), FailureKind::NotFound};
    std::string text = server->origin().serialize();
    text += ENDPOINT_PATH;
    if (!url::Url::parse(text))
        return Failure{std::string(address::MESSAGE_INVALID_ADDRESS), FailureKind::InvalidInput};
    return text;
}

std::string fill_endpoint(std::string_view template_text, const UpdateTarget& target)
{
    const std::array<std::pair<std::string_view, const std::string*>, 4> names{{
        {"target", &target.target},
        {"arch", &target.arch},
        {"current_version", &target.current_version},
        {"bundle_type", &target.bundle_type},
    }};

    std::string out;
    std::size_t at = 0;
    while (at < template_text.size()) {
        std::size_t open = double_brace_at(template_text, at, '{', 'b');
        std::optional<std::pair<std::size_t, const std::string*>> match;
        if (open != 0) {
            for (const auto& [name, value] : names) {
                std::size_t name_at = at + open;
                if (template_text.substr(name_at, name.size()) != name)
                    continue;
                std::size_t close = double_brace_at(template_text, name_at + name.size(), '}', 'd');
                if (close != 0) {
                    match.emplace(open + name.size() + close, value);
                    break;
                }
            }
        }
        if (match) {
            out += encode_segment(*match->second);
            at += match->first;
        } else {
            out += template_text[at];
            ++at;
        }
    }
    return out;
}

}  // namespace ruvo::update
