#include "update/update_http.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "common/curl_request.h"
#include "config/identity.h"

namespace ruvo::update {

namespace {

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct Sink {
    std::string* text = nullptr;  // the answer kept in memory…
    std::FILE* file = nullptr;    // …or written to a file
    std::uint64_t received = 0;
    std::uint64_t limit = 0;
    bool too_large = false;
    bool write_failed = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    std::size_t bytes = size * count;
    if (sink->received + bytes > sink->limit) {
        sink->too_large = true;
        return 0;
    }
    sink->received += bytes;
    if (sink->text != nullptr) {
        sink->text->append(data, bytes);
    } else if (std::fwrite(data, 1, bytes, sink->file) != bytes) {
        sink->write_failed = true;
        return 0;
    }
    return bytes;
}

std::string describe(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return "le serveur a mis trop de temps à répondre";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "serveur introuvable";
    case CURLE_COULDNT_CONNECT:
        return "connexion impossible";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        return "connexion sécurisée refusée (certificat)";
    default:
        return std::string("échec de la requête (") + curl_easy_strerror(code) + ")";
    }
}

struct Exchange {
    long status = 0;
    std::optional<std::string> location;
};

// One request, no redirect followed; the body goes to `sink`.
Result<Exchange> perform(const url::Url& address, const char* accept, Sink& sink, std::chrono::seconds time_out)
{
    curl::initialize_once();
    curl::Easy handle(curl_easy_init());
    std::string accept_header = std::string("Accept: ") + accept;
    curl::HeaderList headers(curl_slist_append(nullptr, accept_header.c_str()));
    if (!handle || !headers)
        return Failure{"réseau indisponible", FailureKind::Network};
    std::string target = address.href();
    std::string user_agent = updater_user_agent();
    CURL* curl = handle.get();
    curl::set_secure_get(curl, target.c_str(), headers.get(), user_agent.c_str(), static_cast<long>(time_out.count()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);

    CURLcode result = curl_easy_perform(curl);
    if (sink.too_large)
        return Failure{sink.text != nullptr ? "réponse trop volumineuse" : "paquet trop volumineux", FailureKind::Network};
    if (sink.write_failed)
        return Failure{"écriture du fichier impossible", FailureKind::Io};
    if (result != CURLE_OK)
        return Failure{describe(result), FailureKind::Network};
    Exchange exchange;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &exchange.status);
    char* location = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr)
        exchange.location = location;
    return exchange;
}

bool is_redirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Follows redirects that stay on the origin of the first address.
template <typename Restart>
Result<Exchange> perform_on_origin(url::Url address, const char* accept, Sink& sink, std::chrono::seconds time_out,
                                   Restart restart)
{
    const url::Origin origin = address.origin();
    for (int redirects = 0;; ++redirects) {
        auto exchange = perform(address, accept, sink, time_out);
        if (!exchange || !is_redirect(exchange->status))
            return exchange;
        if (redirects == MAX_REDIRECTS || !exchange->location)
            return Failure{"trop de redirections", FailureKind::Network};
        auto next = url::Url::parse(*exchange->location);
        if (!next || !(next->origin() == origin))
            return Failure{"redirection vers un autre serveur refusée", FailureKind::Network};
        address = std::move(*next);
        if (Status reset = restart(); !reset)
            return reset.failure();
    }
}

}  // namespace

std::string updater_user_agent()
{
    return std::string(config::PRODUCT_NAME) + "-Updater/" + std::string(config::RELEASE_VERSION);
}

Result<HttpAnswer> fetch_update_answer(const url::Url& endpoint, std::chrono::seconds time_out)
{
    HttpAnswer answer;
    Sink sink{.text = &answer.body, .limit = MAX_ANSWER_BYTES};
    auto exchange = perform_on_origin(endpoint, "application/json", sink, time_out, [&]() -> Status {
        answer.body.clear();
        sink.received = 0;
        return ok();
    });
    if (!exchange)
        return exchange.failure();
    answer.status = exchange->status;
    return answer;
}

Status download_package(const url::Url& address, const std::filesystem::path& destination, std::uint64_t max_bytes,
                        std::chrono::seconds time_out)
{
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(destination.c_str(), "wbe"));
    if (!file)
        return Failure{"écriture du fichier impossible", FailureKind::Io};
    Sink sink{.file = file.get(), .limit = max_bytes};
    auto exchange =
        perform_on_origin(address, "application/octet-stream", sink, time_out, [&]() -> Status {
            sink.received = 0;
            if (std::fflush(file.get()) != 0 || std::fseek(file.get(), 0, SEEK_SET) != 0
                || ::ftruncate(fileno(file.get()), 0) != 0)
                return Failure{"écriture du fichier impossible", FailureKind::Io};
            return ok();
        });
    if (!exchange)
        return exchange.failure();
    if (exchange->status < 200 || exchange->status > 299)
        return Failure{"Download request failed with status: " + std::to_string(exchange->status),
                       FailureKind::Network};
    if (std::fflush(file.get()) != 0 || ::fsync(fileno(file.get())) != 0)
        return Failure{"écriture du fichier impossible", FailureKind::Io};
    return ok();
}

}  // namespace ruvo::update
