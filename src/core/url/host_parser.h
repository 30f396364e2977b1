#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace ruvo::url::detail {

// Which host grammar applies: special URLs have domains and IPv4 addresses,
// other URLs opaque hosts (the host parser's isOpaque argument).
enum class HostSyntax { Domain, Opaque };

// URL Standard, "Host parsing": the host parser. Failure is std::nullopt.
[[nodiscard]] std::optional<Host> parse_host(std::string_view input, HostSyntax syntax);

// The ends-in-a-number checker.
[[nodiscard]] bool ends_in_a_number(std::string_view input);

[[nodiscard]] std::optional<std::uint32_t> parse_ipv4(std::string_view input);
[[nodiscard]] std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input);

[[nodiscard]] std::string serialize_ipv4(std::uint32_t address);
[[nodiscard]] std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address);

}  // namespace ruvo::url::detail
