#pragma once

// The one persisted record: saved servers, the active one, automatic opening,
// and the platform window's geometry and zoom.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo::settings {

inline constexpr std::string_view SETTINGS_FILE_NAME = "desktop-settings.json";
inline constexpr std::string_view LOCK_FILE_NAME = "desktop-settings.json.lock";
// Appended to the name of the file being replaced: its unique temporary file,
// and the copy kept of a file that did not load.
inline constexpr std::string_view TEMPORARY_SUFFIX = ".tmp-XXXXXX";
inline constexpr std::string_view INVALID_SUFFIX = ".invalid";
inline constexpr std::string_view LEGACY_FILE_NAME = "server-url.txt";
inline constexpr std::string_view SERVER_ENVIRONMENT_VARIABLE = "TAVI_APP_URL";

inline constexpr std::string_view MESSAGE_SETTINGS_UNAVAILABLE = "Réglages indisponibles.";
inline constexpr std::string_view MESSAGE_DIRECTORY_UNAVAILABLE = "Répertoire de configuration indisponible.";
inline constexpr std::string_view MESSAGE_NOT_SERIALIZABLE = "Réglages non sérialisables.";
inline constexpr std::string_view MESSAGE_NOT_SAVED = "Configuration non enregistrable.";

// Anything larger or deeper is refused before parsing: a file is a few
// kilobytes and three levels deep.
inline constexpr std::size_t MAX_FILE_BYTES = std::size_t{1} << 20;
inline constexpr std::size_t MAX_NESTING = 32;

inline constexpr double MIN_ZOOM = 0.5;
inline constexpr double MAX_ZOOM = 2.0;
inline constexpr double MIN_WIDTH = 860.0;
inline constexpr double MAX_WIDTH = 7680.0;
inline constexpr double MIN_HEIGHT = 640.0;
inline constexpr double MAX_HEIGHT = 4320.0;

struct ServerProfile {
    std::string url;  // canonical server address
    std::string label;
    std::uint64_t last_ok = 0;
    std::uint64_t last_latency_ms = 0;
    std::uint64_t last_opened = 0;

    bool operator==(const ServerProfile&) const = default;
};

struct WindowState {
    double width = 1440.0;
    double height = 920.0;
    bool maximized = false;
    double zoom = 1.0;

    bool operator==(const WindowState&) const = default;
};

struct Settings {
    std::uint32_t version = 1;
    std::string active;
    bool auto_open = true;
    std::vector<ServerProfile> servers;
    WindowState window;

    bool operator==(const Settings&) const = default;
};

// The record used when no usable file exists.
[[nodiscard]] inline Settings default_settings() { return Settings{}; }

}  // namespace ruvo::settings
