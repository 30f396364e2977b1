#pragma once

// Semantic versions (semver.org 2.0.0) and their precedence.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace ruvo::update {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;  // dot-separated identifiers, in order
    std::string build;                     // without '+'; no part in precedence

    // Precedence: build metadata ignored, so "1.0.0+a" == "1.0.0+b".
    friend std::strong_ordering operator<=>(const Version& left, const Version& right);
    friend bool operator==(const Version& left, const Version& right);

    // The text form: major.minor.patch[-pre.release][+build].
    [[nodiscard]] std::string to_string() const;
};

// The exact text of a version ("1.2.3-rc.1+build.5"). No leading "v", no
// spaces, no leading zeros in numbers, no empty identifier. Fails with
// "version invalide « text »" (text shortened when long).
[[nodiscard]] Result<Version> parse_version(std::string_view text);

}  // namespace ruvo::update
