/*
 * Turns the update service's HTTP status and JSON body into one of three results: no update, an
 * offered update, or a failure. parse_update_answer checks the status and the size first, then
 * parses without exceptions and compares the offered version with the running one through
 * parse_version. Only after that does it read the optional texts and the package. find_package
 * looks in "platforms" or, when that key is absent, at the top level, and complete_package accepts
 * an entry only when it has a non-empty url and signature. The package address is parsed again and
 * must be https with a host and no credentials.
 */
#include "update/manifest.h"

#include <array>

#include <nlohmann/json.hpp>

#include "common/utf8.h"
#include "update/version.h"
#include "url/url.h"

namespace ruvo::update {

namespace {

using Json = nlohmann::json;

// 204 means no update before any body is read; every other 2xx status needs a JSON body.
constexpr int NO_CONTENT = 204;
// Cap, in Unicode scalars, on a service text quoted inside a failure message.
constexpr std::size_t MESSAGE_TEXT_SCALARS = 80;

Failure unreadable()
{
    return Failure{std::string(MESSAGE_UNREADABLE_ANSWER), FailureKind::InvalidInput};
}

// A key that is absent or null gives nullopt; any type but string is an error.
Result<std::optional<std::string>> optional_string(const Json& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::optional<std::string>();
    if (!found->is_string())
        return unreadable();
    return std::optional<std::string>(found->get_ref<const std::string&>());
}

// A text from the service, short enough for a message.
std::string shown_text(std::string_view text)
{
    return utf8::shortened(text, MESSAGE_TEXT_SCALARS);
}

// When built by complete_package, both strings are non-empty.
struct Package {
    std::string url;
    std::string signature;
};

// url and signature when the entry has both as non-empty strings; nullopt otherwise.
std::optional<Package> complete_package(const Json& entry)
{
    if (!entry.is_object())
        return std::nullopt;
    auto url = entry.find("url");
    auto signature = entry.find("signature");
    if (url == entry.end() || signature == entry.end() || !url->is_string() || !signature->is_string()
        || url->get_ref<const std::string&>().empty() || signature->get_ref<const std::string&>().empty())
        return std::nullopt;
    return Package{url->get<std::string>(), signature->get<std::string>()};
}

// NotFound when no matching entry exists, InvalidInput when one exists but lacks a usable url or
// signature, unreadable when "platforms" is not an object. Example: target linux, x86_64, tar
// tries "linux-x86_64-tar" and then "linux-x86_64".
Result<Package> find_package(const Json& answer, const UpdateTarget& target)
{
    std::string platform = target.target + "-" + target.arch;
    auto missing = Failure{"aucun paquet pour " + platform, FailureKind::NotFound};
    auto incomplete = Failure{"paquet incomplet pour " + platform, FailureKind::InvalidInput};

    auto platforms = answer.find("platforms");
    if (platforms == answer.end()) {
        // Without "platforms" the top level is the package; it counts as missing only when neither
        // key is present, and as incomplete when one is present but unusable.
        if (!answer.contains("url") && !answer.contains("signature"))
            return missing;
        if (auto package = complete_package(answer))
            return std::move(*package);
        return incomplete;
    }
    if (!platforms->is_object())
        return unreadable();
    // The bundle-specific key comes first; an incomplete first entry does not stop the search, so
    // a complete plain entry still wins.
    const std::array<std::string, 2> keys{platform + "-" + target.bundle_type, platform};
    bool any_entry = false;
    for (const std::string& key : keys) {
        auto entry = platforms->find(key);
        if (entry == platforms->end())
            continue;
        any_entry = true;
        if (auto package = complete_package(*entry))
            return std::move(*package);
    }
    // any_entry separates a key that exists but is incomplete from no key at all.
    return any_entry ? incomplete : missing;
}

}  // namespace

UpdateAnswer parse_update_answer(int status, std::string_view body, const UpdateTarget& target)
{
    // Any status outside 200–299, redirects included, is a server failure rather than an
    // unreadable answer.
    if (status < 200 || status > 299)
        return Failure{"statut HTTP " + std::to_string(status), FailureKind::Unavailable};
    if (status == NO_CONTENT)
        return std::optional<AvailableUpdate>();
    // The size is checked before parsing, so an oversized body never reaches the JSON parser.
    if (body.size() > MAX_ANSWER_BYTES)
        return Failure{std::string(MESSAGE_ANSWER_TOO_LONG), FailureKind::InvalidInput};

    // With exceptions disabled, a parse error yields a discarded value that the next line tests.
    Json answer = Json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
    if (answer.is_discarded() || !answer.is_object())
        return unreadable();

    auto version_text = answer.find("version");
    if (version_text == answer.end() || !version_text->is_string())
        return unreadable();
    const std::string& offered_text = version_text->get_ref<const std::string&>();
    // Failures from parse_version pass through unchanged; a malformed current_version in the
    // target fails the whole check too.
    auto offered = parse_version(offered_text);
    if (!offered)
        return offered.failure();
    auto running = parse_version(target.current_version);
    if (!running)
        return running.failure();
    // An equal or older version means no update; notes, pub_date and the package are validated
    // only for a newer one.
    if (*offered <= *running)
        return std::optional<AvailableUpdate>();

    auto notes = optional_string(answer, "notes");
    if (!notes)
        return notes.failure();
    auto pub_date = optional_string(answer, "pub_date");
    if (!pub_date)
        return pub_date.failure();
    auto package = find_package(answer, target);
    if (!package)
        return package.failure();

    // The stored url is href() of the parsed address, its serialized form, not the service's raw
    // text.
    auto package_url = url::Url::parse(package->url);
    bool acceptable = package_url && package_url->scheme() == "https" && package_url->host().has_value()
        && !package_url->includes_credentials();
    if (!acceptable)
        return Failure{"adresse de paquet refusée « " + shown_text(package->url) + " »", FailureKind::Refused};

    return std::optional<AvailableUpdate>(AvailableUpdate{
        .version = offered_text,
        .current_version = target.current_version,
        .body = std::move(*notes),
        .url = package_url->href(),
        .signature = std::move(package->signature),
        .pub_date = std::move(*pub_date),
    });
}

}  // namespace ruvo::update
