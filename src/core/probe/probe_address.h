#pragma once

#include <string>

#include "probe/diagnostic.h"
#include "url/url.h"

namespace ruvo::probe {

inline constexpr int ACTIVE_CHECK_TIMEOUT_SECONDS = 5;
inline constexpr int ADDRESS_TEST_TIMEOUT_SECONDS = 10;
// A discovery answer is a few hundred bytes; past this it is not one.
inline constexpr std::size_t MAX_DISCOVERY_BODY_BYTES = 1024 * 1024;

// "TAVI-Ruvo-Desktop/" and the code's own version.
[[nodiscard]] std::string probe_user_agent();

// One GET of "<server>mobile/setup/" with its own client. Blocks for at most
// the time-out; run it off the main thread. Never fails: every outcome is a
// Diagnostic.
[[nodiscard]] Diagnostic probe_address(const url::Url& server, int timeout_seconds);

}  // namespace ruvo::probe
