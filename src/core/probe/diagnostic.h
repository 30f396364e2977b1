#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ruvo::probe {

inline constexpr std::string_view MESSAGE_NO_NETWORK_STACK = "Test réseau indisponible sur ce poste.";
inline constexpr std::string_view MESSAGE_INVALID_DISCOVERY_ADDRESS = "Adresse invalide.";
inline constexpr std::string_view MESSAGE_TIMED_OUT =
    "Le serveur n’a pas répondu à temps. Vérifiez votre connexion Internet.";
inline constexpr std::string_view MESSAGE_UNREACHABLE =
    "Serveur injoignable. Vérifiez l’adresse et votre connexion Internet.";
inline constexpr std::string_view MESSAGE_SECURE_CONNECTION_FAILED = "Échec de la connexion sécurisée au serveur.";
inline constexpr std::string_view MESSAGE_NO_DISCOVERY =
    "Ce serveur répond mais ne fournit pas la découverte TAVI. Vérifiez l’adresse.";
inline constexpr std::string_view MESSAGE_NOT_TAVI_WEB = "Ce serveur n’est pas un Web TAVI.";
inline constexpr std::string_view MESSAGE_BACKEND_DOWN =
    "Le Web TAVI répond, mais son service de données (Backend) est indisponible. Réessayez plus tard ou travaillez "
    "hors connexion.";

inline constexpr std::uint64_t SLOW_LATENCY_MS = 2500;

// What one probe of a server found.
struct Diagnostic {
    std::string url;
    bool address_ok = false;
    bool web_ok = false;
    bool backend_ok = false;
    std::uint64_t latency_ms = 0;
    std::string message;

    [[nodiscard]] bool all_ok() const { return address_ok && web_ok && backend_ok; }
    bool operator==(const Diagnostic&) const = default;
};

// Keys in field order.
[[nodiscard]] nlohmann::ordered_json to_json(const Diagnostic& diagnostic);

// A record made without any request: nothing is known to work.
[[nodiscard]] Diagnostic failed_diagnostic(std::string url, std::string_view message);

}  // namespace ruvo::probe
