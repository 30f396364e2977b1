#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "settings/settings_store.h"

namespace ruvo::app {

// Downloads under way: download address → file name shown in the notices.
class DownloadRegistry {
public:
    void remember(const std::string& address, const std::string& file_name)
    {
        std::lock_guard lock(m_mutex);
        m_names[address] = file_name;
    }
    [[nodiscard]] std::optional<std::string> take(const std::string& address)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_names.find(address);
        if (it == m_names.end())
            return std::nullopt;
        std::string name = std::move(it->second);
        m_names.erase(it);
        return name;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, std::string> m_names;
};

// The application-wide record, created once at set-up.
struct AppState {
    AppState(std::filesystem::path configuration_directory, settings::Settings loaded)
        : settings(std::move(configuration_directory), std::move(loaded))
    {
    }

    [[nodiscard]] const std::filesystem::path& configuration_directory() const { return settings.directory(); }
    [[nodiscard]] std::uint64_t next_popup_number() { return ++popup_counter; }

    settings::SettingsStore settings;
    std::atomic<std::uint64_t> popup_counter{0};
    DownloadRegistry downloads;
};

// The per-user configuration folder joined with the application identifier,
// from XDG_CONFIG_HOME or HOME; nothing when neither is usable.
[[nodiscard]] std::optional<std::filesystem::path> resolve_configuration_directory(const char* xdg_config_home,
                                                                                   const char* home);

}  // namespace ruvo::app
