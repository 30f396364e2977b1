#pragma once

// Checks a package against a minisign signature (Ed25519, legacy or
// prehashed with BLAKE2b-512) and the signature's trusted comment.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace ruvo::update {

inline constexpr std::string_view MESSAGE_SIGNATURE_UNREADABLE = "signature illisible";
inline constexpr std::string_view MESSAGE_UNKNOWN_KEY = "clé de signature inconnue";
inline constexpr std::string_view MESSAGE_SIGNATURE_INVALID = "signature invalide";
inline constexpr std::string_view MESSAGE_TRUSTED_COMMENT_FORGED = "commentaire de confiance falsifié";
inline constexpr std::string_view MESSAGE_PUBLIC_KEY_UNREADABLE = "clé publique illisible";
inline constexpr std::string_view MESSAGE_PACKAGE_UNREADABLE = "paquet illisible";
inline constexpr std::string_view MESSAGE_PACKAGE_TOO_LARGE = "paquet trop volumineux";
inline constexpr std::string_view MESSAGE_CRYPTO_UNAVAILABLE = "vérification des signatures indisponible";

// The legacy form signs the whole file, which is read into memory: bounded.
inline constexpr std::uintmax_t MAX_LEGACY_SIGNED_BYTES = std::uintmax_t{512} * 1024 * 1024;

// `public_key_base64`: Base64 of a minisign public-key file (as
// config::UPDATE_PUBLIC_KEY); `signature_base64`: Base64 of a minisign
// signature file (the update answer's "signature"). Succeeds only when the
// signature names the key's id, signs `file` and signs its trusted comment.
[[nodiscard]] Status verify_minisign(std::string_view public_key_base64, std::string_view signature_base64,
                                     const std::filesystem::path& file);

}  // namespace ruvo::update
