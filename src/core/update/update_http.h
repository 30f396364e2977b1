#pragma once

// The update service's two requests over HTTPS, with libcurl: the system's
// trust store, no redirect to another origin, bounded answers and a total
// time-out, so that a silent check can never hold a worker forever.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/result.h"
#include "update/manifest.h"
#include "url/url.h"

namespace ruvo::update {

inline constexpr std::uint64_t MAX_PACKAGE_BYTES = 512ull * 1024 * 1024;
inline constexpr std::chrono::seconds CHECK_TIME_OUT{30};
inline constexpr std::chrono::seconds DOWNLOAD_TIME_OUT{600};
inline constexpr int MAX_REDIRECTS = 5;

struct HttpAnswer {
    long status = 0;
    std::string body;
};

// GET with "Accept: application/json"; any status is an answer, a transport
// failure is a Failure whose message describes it in French.
[[nodiscard]] Result<HttpAnswer> fetch_update_answer(const url::Url& endpoint,
                                                     std::chrono::seconds time_out = CHECK_TIME_OUT);

// Downloads into `destination` (created or truncated), with "Accept:
// application/octet-stream". A status outside 2xx fails with
// "Download request failed with status: {status}".
[[nodiscard]] Status download_package(const url::Url& address, const std::filesystem::path& destination,
                                      std::uint64_t max_bytes = MAX_PACKAGE_BYTES,
                                      std::chrono::seconds time_out = DOWNLOAD_TIME_OUT);

// The User-Agent of both requests.
[[nodiscard]] std::string updater_user_agent();

}  // namespace ruvo::update
