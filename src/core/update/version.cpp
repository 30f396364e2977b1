#include "update/version.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "common/utf8.h"

namespace ruvo::update {

namespace {

// Enough of a version text to recognise it in a message.
constexpr std::size_t MESSAGE_TEXT_SCALARS = 40;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c)
{
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool is_numeric(std::string_view identifier)
{
    return !identifier.empty() && std::all_of(identifier.begin(), identifier.end(), is_digit);
}

std::optional<std::uint64_t> parse_number(std::string_view text)
{
    if (!is_numeric(text) || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::vector<std::string_view> split_dots(std::string_view text)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

bool is_identifier(std::string_view identifier)
{
    return !identifier.empty() && std::all_of(identifier.begin(), identifier.end(), is_identifier_char);
}

// Numeric identifiers have no leading zero, so the longer one is the larger.
std::strong_ordering compare_numeric(std::string_view left, std::string_view right)
{
    if (left.size() != right.size())
        return left.size() <=> right.size();
    return left.compare(right) <=> 0;
}

std::strong_ordering compare_identifier(std::string_view left, std::string_view right)
{
    bool left_numeric = is_numeric(left);
    bool right_numeric = is_numeric(right);
    if (left_numeric && right_numeric)
        return compare_numeric(left, right);
    if (left_numeric != right_numeric)
        return left_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    return left.compare(right) <=> 0;  // ASCII order
}

// "version invalide « text »", the text cut to a few dozen characters.
std::string invalid_version_message(std::string_view text)
{
    return "version invalide « " + utf8::shortened(text, MESSAGE_TEXT_SCALARS) + " »";
}

}  // namespace

std::strong_ordering operator<=>(const Version& left, const Version& right)
{
    if (auto order = left.major <=> right.major; order != 0)
        return order;
    if (auto order = left.minor <=> right.minor; order != 0)
        return order;
    if (auto order = left.patch <=> right.patch; order != 0)
        return order;
    // A pre-release comes before its release.
    if (left.pre_release.empty() || right.pre_release.empty())
        return left.pre_release.empty() <=> right.pre_release.empty();
    std::size_t common = std::min(left.pre_release.size(), right.pre_release.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (auto order = compare_identifier(left.pre_release[i], right.pre_release[i]); order != 0)
            return order;
    }
    return left.pre_release.size() <=> right.pre_release.size();
}

bool operator==(const Version& left, const Version& right)
{
    return (left <=> right) == 0;
}

std::string Version::to_string() const
{
    std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    for (std::size_t i = 0; i < pre_release.size(); ++i) {
        text += i == 0 ? '-' : '.';
        text += pre_release[i];
    }
    if (!build.empty())
        text += "+" + build;
    return text;
}

Result<Version> parse_version(std::string_view text)
{
    auto invalid = [&] { return Failure{invalid_version_message(text), FailureKind::InvalidInput}; };

    std::string_view rest = text;
    std::string_view build;
    if (std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
        build = rest.substr(plus + 1);
        rest = rest.substr(0, plus);
        for (std::string_view identifier : split_dots(build)) {
            if (!is_identifier(identifier))
                return invalid();
        }
    }
    std::string_view pre_release;
    bool has_pre_release = false;
    if (std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
        pre_release = rest.substr(dash + 1);
        rest = rest.substr(0, dash);
        has_pre_release = true;
    }

    std::vector<std::string_view> core = split_dots(rest);
    if (core.size() != 3)
        return invalid();
    Version version;
    auto major = parse_number(core[0]);
    auto minor = parse_number(core[1]);
    auto patch = parse_number(core[2]);
    if (!major || !minor || !patch)
        return invalid();
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;

    if (has_pre_release) {
        for (std::string_view identifier : split_dots(pre_release)) {
            // Numeric identifiers may be longer than any integer type; only their zeros matter.
            bool leading_zero = is_numeric(identifier) && identifier.size() > 1 && identifier.front() == '0';
            if (!is_identifier(identifier) || leading_zero)
                return invalid();
            version.pre_release.emplace_back(identifier);
        }
    }
    version.build = std::string(build);
    return version;
}

}  // namespace ruvo::update
