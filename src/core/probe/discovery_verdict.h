#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "probe/diagnostic.h"

namespace ruvo::probe {

enum class FailureKind { TimedOut, Connection, Other };

// A request that got no response head.
[[nodiscard]] Diagnostic request_failed(std::string url, FailureKind kind);

// A response: its status class, its body if it was read whole, and the
// latency to its head.
[[nodiscard]] Diagnostic discovery_verdict(std::string url, bool success_status,
                                           const std::optional<std::string_view>& body, std::uint64_t latency_ms);

}  // namespace ruvo::probe
