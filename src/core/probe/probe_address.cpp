#include "probe/probe_address.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "common/curl_request.h"
#include "config/identity.h"
#include "probe/discovery_verdict.h"

namespace ruvo::probe {

namespace {

using Clock = std::chrono::steady_clock;

struct Transfer {
    Clock::time_point started;
    std::optional<Clock::time_point> head_received;
    std::string body;
    bool body_too_large = false;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    // The blank line ends a head; a later head (after a 1xx) moves the mark on.
    if (line == "\r\n" || line == "\n")
        transfer->head_received = Clock::now();
    return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    if (transfer->body.size() + bytes > MAX_DISCOVERY_BODY_BYTES) {
        transfer->body_too_large = true;
        return 0;  // stops the transfer
    }
    transfer->body.append(data, bytes);
    return bytes;
}

FailureKind classify(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return FailureKind::TimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
        return FailureKind::Connection;
    default:
        return FailureKind::Other;
    }
}

}  // namespace

std::string probe_user_agent()
{
    return "TAVI-Ruvo-Desktop/" + std::string(config::CODE_VERSION);
}

Diagnostic probe_address(const url::Url& server, int timeout_seconds)
{
    std::string address = server.href();
    curl::initialize_once();
    curl::Easy handle(curl_easy_init());
    curl::HeaderList headers(curl_slist_append(nullptr, "Accept: application/json"));
    if (!handle || !headers)
        return failed_diagnostic(address, MESSAGE_NO_NETWORK_STACK);

    auto discovery = url::Url::parse("mobile/setup/", &server);
    if (!discovery)
        return failed_diagnostic(address, MESSAGE_INVALID_DISCOVERY_ADDRESS);
    std::string discovery_url = discovery->href();
    std::string user_agent = probe_user_agent();

    Transfer transfer;
    CURL* curl = handle.get();
    curl::set_secure_get(curl, discovery_url.c_str(), headers.get(), user_agent.c_str(), timeout_seconds);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);

    transfer.started = Clock::now();
    CURLcode result = curl_easy_perform(curl);

    if (!transfer.head_received)
        return request_failed(address, classify(result));

    auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(*transfer.head_received - transfer.started);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    bool success_status = status >= 200 && status <= 299;
    std::optional<std::string_view> body;
    if (result == CURLE_OK && !transfer.body_too_large)
        body = transfer.body;
    return discovery_verdict(address, success_status, body, static_cast<std::uint64_t>(latency.count()));
}

}  // namespace ruvo::probe
