#include "settings/settings_store.h"

#include "settings/settings_file.h"

namespace ruvo::settings {

SettingsStore::SettingsStore(std::filesystem::path directory, Settings initial)
    : m_directory(std::move(directory))
    , m_settings(std::move(initial))
{
}

Settings SettingsStore::snapshot() const
{
    std::lock_guard lock(m_mutex);
    if (m_poisoned)
        return default_settings();
    return m_settings;
}

Status SettingsStore::modify(const std::function<Status(Settings&)>& change)
{
    std::lock_guard lock(m_mutex);
    if (m_poisoned)
        return Failure{std::string(MESSAGE_SETTINGS_UNAVAILABLE), FailureKind::Unavailable};
    try {
        Status changed = change(m_settings);
        if (!changed)
            return changed;
        return save_settings(m_directory, m_settings);
    } catch (...) {
        // The record may be half-changed: nothing may use it any more.
        m_poisoned = true;
        return Failure{std::string(MESSAGE_SETTINGS_UNAVAILABLE), FailureKind::Unavailable};
    }
}

bool SettingsStore::is_poisoned() const
{
    std::lock_guard lock(m_mutex);
    return m_poisoned;
}

}  // namespace ruvo::settings
