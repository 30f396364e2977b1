#include "settings/settings_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "address/server_address.h"
#include "common/utf8.h"
#include "settings/settings_json.h"

namespace ruvo::settings {

namespace {

// The file's whole content when it is readable UTF-8 text.
std::optional<std::string> read_text_file(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad() || !utf8::is_valid(text))
        return std::nullopt;
    return text;
}

std::optional<std::string> read_environment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || !utf8::is_valid(value))
        return std::nullopt;
    return std::string(value);
}

void clamp_window(WindowState& window)
{
    window.zoom = std::clamp(window.zoom, MIN_ZOOM, MAX_ZOOM);
    window.width = std::clamp(window.width, MIN_WIDTH, MAX_WIDTH);
    window.height = std::clamp(window.height, MIN_HEIGHT, MAX_HEIGHT);
}

void migrate_first_server(Settings& settings, const std::filesystem::path& directory,
                          const std::optional<std::string>& server_variable)
{
    // A legacy file that is readable decides alone, even when it names nothing usable.
    std::optional<std::string> named = read_text_file(directory / LEGACY_FILE_NAME);
    if (!named)
        named = server_variable;
    if (!named)
        return;
    auto address = address::normalize_server_address(*named);
    if (!address)
        return;
    ServerProfile server;
    server.url = address->href();
    server.label = address::default_server_label(*address);
    settings.active = server.url;
    settings.servers.push_back(std::move(server));
}

void repair_active(Settings& settings)
{
    if (settings.servers.empty()) {
        settings.active.clear();
        return;
    }
    bool known = std::any_of(settings.servers.begin(), settings.servers.end(),
                             [&](const ServerProfile& server) { return server.url == settings.active; });
    if (!known)
        settings.active = settings.servers.front().url;
}

// Writes all of `text`, retrying interrupted writes.
bool write_all(int fd, std::string_view text)
{
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool sync_directory(const std::filesystem::path& directory)
{
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

Settings load_settings(const std::filesystem::path& directory)
{
    return load_settings(directory, read_environment(SERVER_ENVIRONMENT_VARIABLE.data()));
}

Settings load_settings(const std::filesystem::path& directory, const std::optional<std::string>& server_variable)
{
    Settings settings = default_settings();
    if (auto text = read_text_file(directory / SETTINGS_FILE_NAME)) {
        if (auto parsed = parse_settings(*text))
            settings = std::move(*parsed);
    }

    clamp_window(settings.window);
    std::erase_if(settings.servers,
                  [](const ServerProfile& server) { return !address::is_canonical_server_address(server.url); });
    if (settings.servers.empty())
        migrate_first_server(settings, directory, server_variable);
    repair_active(settings);
    return settings;
}

Status save_settings(const std::filesystem::path& directory, const Settings& settings)
{
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error || !std::filesystem::is_directory(directory, error))
        return Failure{std::string(MESSAGE_DIRECTORY_UNAVAILABLE)};

    std::string text = serialize_settings(settings);
    if (!utf8::is_valid(text))
        return Failure{std::string(MESSAGE_NOT_SERIALIZABLE)};

    const std::filesystem::path temporary = directory / TEMPORARY_FILE_NAME;
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return Failure{std::string(MESSAGE_NOT_SAVED)};
    // Flushed before the rename, so that a power cut never leaves a short file behind.
    bool written = write_all(fd, text) && ::fsync(fd) == 0;
    written = (::close(fd) == 0) && written;
    if (!written)
        return Failure{std::string(MESSAGE_NOT_SAVED)};

    if (::rename(temporary.c_str(), (directory / SETTINGS_FILE_NAME).c_str()) != 0)
        return Failure{std::string(MESSAGE_NOT_SAVED)};
    // Makes the rename itself durable; the new file is in place either way.
    (void)sync_directory(directory);
    return ok();
}

}  // namespace ruvo::settings
