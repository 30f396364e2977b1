#pragma once

// Which texts name a platform server, and the one canonical address of each:
// "https://" host [":" port] "/".

#include <string>
#include <string_view>

#include "common/result.h"
#include "url/url.h"

namespace ruvo::address {

inline constexpr std::string_view MESSAGE_EMPTY_ADDRESS = "Indiquez l’adresse Web de votre institution.";
inline constexpr std::string_view MESSAGE_INVALID_ADDRESS = "Adresse de serveur invalide.";
inline constexpr std::string_view MESSAGE_NOT_PLAIN_HTTPS =
    "Utilisez une adresse HTTPS sans identifiant, paramètre ni fragment.";
inline constexpr std::string_view MESSAGE_NO_SERVER = "Aucun serveur n’est encore configuré.";

// The canonical URL of the server the text names, or why it names none.
[[nodiscard]] Result<url::Url> normalize_server_address(std::string_view text);

// The active server's URL; an empty `active` means no server is configured.
[[nodiscard]] Result<url::Url> active_server_address(std::string_view active);

// True when the text is already the canonical address of a server.
[[nodiscard]] bool is_canonical_server_address(std::string_view text);

// Host, with ":" and the port when the address names one.
[[nodiscard]] std::string default_server_label(const url::Url& address);

}  // namespace ruvo::address
