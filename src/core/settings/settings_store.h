#pragma once

#include <filesystem>
#include <functional>
#include <mutex>

#include "common/result.h"
#include "settings/settings.h"

namespace ruvo::settings {

// The process's one Settings record behind its lock. A change that fails
// part-way (throws) poisons the lock for good: later changes are refused and
// snapshots give the default record.
class SettingsStore {
public:
    SettingsStore(std::filesystem::path directory, Settings initial);

    [[nodiscard]] Settings snapshot() const;

    // Runs `change` under the lock; when it succeeds, saves the record while
    // still holding the lock. A failed save is reported, the change stays.
    [[nodiscard]] Status modify(const std::function<Status(Settings&)>& change);

    [[nodiscard]] bool is_poisoned() const;
    [[nodiscard]] const std::filesystem::path& directory() const { return m_directory; }

private:
    const std::filesystem::path m_directory;
    mutable std::mutex m_mutex;
    Settings m_settings;
    bool m_poisoned = false;
};

}  // namespace ruvo::settings
