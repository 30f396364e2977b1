#include "update/update_service.h"

#include <unistd.h>

#include <cstdlib>

#include "update/minisign.h"
#include "update/package_install.h"

namespace ruvo::update {

namespace fs = std::filesystem;

namespace {

// The downloaded package, removed whatever happens to it.
class DownloadFile {
public:
    explicit DownloadFile(const fs::path& folder)
    {
        std::string pattern = (folder / ".download-XXXXXX").string();
        int fd = ::mkstemp(pattern.data());
        if (fd >= 0) {
            ::close(fd);
            m_path = pattern;
        }
    }
    ~DownloadFile()
    {
        std::error_code ignored;
        if (!m_path.empty())
            fs::remove(m_path, ignored);
    }
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;
    [[nodiscard]] const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

}  // namespace

UpdateService::UpdateService(UpdateEnvironment environment)
    : m_env(std::move(environment))
{
}

void UpdateService::check_for_updates(CheckMode mode)
{
    auto endpoint_text = update_endpoint(m_env.settings.snapshot().active);
    std::optional<url::Url> endpoint;
    if (endpoint_text)
        endpoint = url::Url::parse(fill_endpoint(*endpoint_text, m_env.target));
    if (!endpoint) {
        if (mode == CheckMode::Interactive)
            m_env.show_banner(no_server_notice());
        return;
    }
    m_env.run_in_background([this, mode, address = std::move(*endpoint)]() -> std::function<void()> {
        auto answer = m_env.fetch(address);
        UpdateAnswer outcome = answer ? parse_update_answer(static_cast<int>(answer->status), answer->body, m_env.target)
                                      : UpdateAnswer(answer.failure());
        return [this, mode, outcome = std::move(outcome)] {
            if (outcome && outcome->has_value())
                m_env.pending.store(**outcome);
            if (auto notice = check_notice(mode, outcome))
                m_env.show_banner(*notice);
        };
    });
}

Result<fs::path> download_and_install(const UpdateEnvironment& environment, const AvailableUpdate& update,
                                      const fs::path& program)
{
    // A system package is never touched: nothing is downloaded for it.
    auto installation = find_user_installation(program);
    if (!installation)
        return installation.failure();
    auto package_address = url::Url::parse(update.url);
    if (!package_address)
        return Failure{std::string(MESSAGE_UNREADABLE_ANSWER), FailureKind::Network};
    // Downloaded beside the versions, so that nothing crosses a file system.
    DownloadFile package(installation->root);
    if (package.path().empty())
        return Failure{"écriture du paquet impossible", FailureKind::Io};
    if (Status downloaded = environment.download(*package_address, package.path()); !downloaded)
        return downloaded.failure();
    if (Status verified = verify_minisign(environment.public_key, update.signature, package.path()); !verified)
        return verified.failure();
    return install_package(package.path(), *installation, update.version);
}

void UpdateService::install_pending_update()
{
    std::optional<AvailableUpdate> update = m_env.pending.take();
    if (!update)
        return;
    m_env.show_banner(install_started_notice());
    m_env.run_in_background([this, update = std::move(*update)]() -> std::function<void()> {
        auto installed = download_and_install(m_env, update, m_env.running_program());
        return [this, installed = std::move(installed)] {
            if (installed)
                m_env.restart(*installed);
            else
                m_env.show_banner(install_failure_notice(installed.error()));
        };
    });
}

}  // namespace ruvo::update
