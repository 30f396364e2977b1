#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "downloads/download_names.h"
#include "settings/settings_store.h"

namespace ruvo::app {

// Downloads under way, each known by an id of its own (two downloads of one
// address are two downloads): the file name its notices show.
class DownloadRegistry {
public:
    using Id = std::uint64_t;

    // A new download, nameless until named.
    [[nodiscard]] Id add()
    {
        std::lock_guard lock(m_mutex);
        return ++m_last_id;
    }
    void name(Id id, std::string file_name)
    {
        std::lock_guard lock(m_mutex);
        m_names[id] = std::move(file_name);
    }
    // The name for the download's last notice, then forgets the download; the
    // fallback for one that ended before it got a name.
    std::string finish(Id id)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_names.find(id);
        if (it == m_names.end())
            return std::string(downloads::FALLBACK_DISPLAY_NAME);
        std::string name = std::move(it->second);
        m_names.erase(it);
        return name;
    }

private:
    std::mutex m_mutex;
    Id m_last_id = 0;
    std::map<Id, std::string> m_names;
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
