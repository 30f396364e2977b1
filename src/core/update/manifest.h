#pragma once

// The update service's answer: nothing newer, a signed package to offer, or
// a failure with a short French description.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "update/endpoint.h"

namespace ruvo::update {

// Larger answers are refused; the HTTP side stops reading at this size too.
inline constexpr std::size_t MAX_ANSWER_BYTES = 1024 * 1024;

inline constexpr std::string_view MESSAGE_UNREADABLE_ANSWER = "réponse illisible";
inline constexpr std::string_view MESSAGE_ANSWER_TOO_LONG = "réponse trop longue";

struct AvailableUpdate {
    std::string version;                 // as the service wrote it
    std::string current_version;         // the running one (the target's)
    std::optional<std::string> body;     // release notes
    std::string url;                     // the package, absolute https (serialized)
    std::string signature;               // Base64 of the minisign signature file
    std::optional<std::string> pub_date;
    bool operator==(const AvailableUpdate&) const = default;
};

// Empty optional: nothing newer than the running version.
using UpdateAnswer = Result<std::optional<AvailableUpdate>>;

// Reads the answer to the endpoint for `target`. 204, or a version not above
// target.current_version, mean no update. Other 2xx statuses carry a JSON
// object: "version" (string, required), "notes" and "pub_date" (strings,
// optional), and the package in "platforms" ("linux-<arch>-tar" tried before
// "linux-<arch>"; the first entry with both "url" and "signature" wins) or
// in top-level "url" and "signature". Failure texts: "statut HTTP 500",
// "réponse illisible", "réponse trop longue", "version invalide « x »",
// "aucun paquet pour linux-x86_64", "paquet incomplet pour linux-x86_64",
// "adresse de paquet refusée « x »".
[[nodiscard]] UpdateAnswer parse_update_answer(int status, std::string_view body, const UpdateTarget& target);

}  // namespace ruvo::update
