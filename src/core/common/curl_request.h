#pragma once

// What every request of ours asks of libcurl.

#include <curl/curl.h>

#include <memory>

namespace ruvo::curl {

struct EasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyCleanup>;
using HeaderList = std::unique_ptr<curl_slist, ListFree>;

// libcurl's global state, once per process, before the first handle.
void initialize_once();

// A GET over HTTPS only, the certificate and host checked against the
// system's trust store, no redirect followed, one total time-out, no signals.
void set_secure_get(CURL* curl, const char* url, curl_slist* headers, const char* user_agent,
                    long time_out_seconds);

}  // namespace ruvo::curl
