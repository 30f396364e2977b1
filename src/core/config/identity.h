#pragma once

#include <string_view>

namespace ruvo::config {

inline constexpr std::string_view APPLICATION_ID = "org.tavi.ruvo.desktop";
inline constexpr std::string_view PRODUCT_NAME = "Ruvo";
// The version the packaging and the updater compare.
inline constexpr std::string_view RELEASE_VERSION = "0.3.0";
// The code's own version: the desktop state and the probe's User-Agent report it.
inline constexpr std::string_view CODE_VERSION = "0.1.0";
inline constexpr std::string_view PACKAGE_NAME = "tavi-ruvo-desktop";
inline constexpr std::string_view AUTHORS = "TAVI";
inline constexpr std::string_view DESCRIPTION = "Ruvo — application desktop dédiée";
inline constexpr std::string_view FATAL_RUN_MESSAGE = "Erreur pendant l’exécution de l’application TAVI dédiée";

}  // namespace ruvo::config
