#pragma once

// The update check and the installation of what it found, in the order the
// user sees them; the network, the threads, the banner and the restart are
// the platform's, given as functions.

#include <filesystem>
#include <functional>
#include <string>

#include "common/result.h"
#include "settings/settings_store.h"
#include "update/endpoint.h"
#include "update/manifest.h"
#include "update/notices.h"
#include "update/pending.h"
#include "update/update_http.h"

namespace ruvo::update {

// The silent check waits this long after start-up, so that the launcher settles first.
inline constexpr int STARTUP_UPDATE_DELAY_SECONDS = 8;

struct UpdateEnvironment {
    settings::SettingsStore& settings;
    Pending& pending;
    UpdateTarget target;
    std::string public_key;  // Base64 of the minisign public key file
    // Runs `work` off the main thread, then what it returns on the main thread.
    std::function<void(std::function<std::function<void()>()> work)> run_in_background;
    std::function<void(const Notice& notice)> show_banner;
    // Blocking, called from `work` only.
    std::function<Result<HttpAnswer>(const url::Url& endpoint)> fetch;
    std::function<Status(const url::Url& package, const std::filesystem::path& destination)> download;
    std::function<std::filesystem::path()> running_program;
    // Starts the installed program in place of this one; does not return when it works.
    std::function<void(const std::filesystem::path& program)> restart;
};

class UpdateService {
public:
    explicit UpdateService(UpdateEnvironment environment);

    void check_for_updates(CheckMode mode);
    void install_pending_update();

private:
    UpdateEnvironment m_env;
};

// Downloads, verifies and installs `update` for the program at `program`:
// the new program's path, or why not. Blocking.
[[nodiscard]] Result<std::filesystem::path> download_and_install(const UpdateEnvironment& environment,
                                                                 const AvailableUpdate& update,
                                                                 const std::filesystem::path& program);

}  // namespace ruvo::update
