#include "settings/settings_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "address/server_address.h"
#include "common/utf8.h"
#include "settings/settings_json.h"

namespace ruvo::settings {

namespace {

// Owns one open file descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] bool is_open() const { return m_fd >= 0; }

    // Closes now, reporting what close says (a late write error shows up here).
    bool close()
    {
        return ::close(std::exchange(m_fd, -1)) == 0;
    }

private:
    int m_fd;
};

// The file's whole content when it is a regular file of at most
// MAX_FILE_BYTES holding UTF-8 text.
std::optional<std::string> read_text_file(const std::filesystem::path& path)
{
    // Non-blocking so that a FIFO in its place cannot hang the start.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat status{};
    if (!file.is_open() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)
        || static_cast<std::uint64_t>(status.st_size) > MAX_FILE_BYTES)
        return std::nullopt;
    // Read to the end rather than trusting st_size: a file that grew since
    // fstat is still held to the limit.
    std::string text;
    text.reserve(static_cast<std::size_t>(status.st_size));
    std::array<char, 16384> buffer{};
    while (text.size() <= MAX_FILE_BYTES) {
        ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    if (text.size() > MAX_FILE_BYTES)
        return std::nullopt;
    if (!utf8::is_valid(text))
        return std::nullopt;
    return text;
}

// Whether no array or object in `text` lies deeper than `limit`; brackets
// inside strings do not count. Unbalanced text is left to the parser.
bool nesting_within(std::string_view text, std::size_t limit)
{
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

// The record a settings file holds, nothing when the file is unusable.
std::optional<Settings> read_settings_file(const std::filesystem::path& path)
{
    auto text = read_text_file(path);
    // The parser builds the whole tree: deep nesting costs time and memory out of
    // all proportion to the file's size.
    if (!text || !nesting_within(*text, MAX_NESTING))
        return std::nullopt;
    return parse_settings(*text);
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
    FileDescriptor folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.is_open() && ::fsync(folder.get()) == 0;
}

// Serialises saves between processes (two instances, two sessions of one
// user); threads of one process are already serialised by the settings store.
// The lock goes with the descriptor.
std::optional<FileDescriptor> lock_directory(const std::filesystem::path& directory)
{
    FileDescriptor lock(
        ::open((directory / LOCK_FILE_NAME).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    if (!lock.is_open())
        return std::nullopt;
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return std::nullopt;
    }
    return lock;
}

// The file a save replaces: the settings file itself, or the file its symbolic
// link points to, so that the link survives the save. A dangling link gives the
// file it names, in that file's real folder.
std::optional<std::filesystem::path> resolve_target(const std::filesystem::path& file)
{
    std::error_code error;
    auto status = std::filesystem::symlink_status(file, error);
    if (error && status.type() != std::filesystem::file_type::not_found)
        return std::nullopt;
    if (status.type() != std::filesystem::file_type::symlink)
        return file;

    auto resolved = std::filesystem::canonical(file, error);
    if (!error)
        return resolved;
    auto named = std::filesystem::read_symlink(file, error);
    if (error || named.filename().empty())
        return std::nullopt;
    if (named.is_relative())
        named = file.parent_path() / named;
    auto folder = std::filesystem::canonical(named.parent_path(), error);
    if (error)
        return std::nullopt;
    return folder / named.filename();
}

// A uniquely named file next to the one it is meant to replace, removed again
// unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& target)
    {
        std::string pattern = target.string();
        pattern += TEMPORARY_SUFFIX;
        FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
        if (!fd.is_open())
            return;
        m_path = std::move(pattern);
        m_fd = std::move(fd);
    }
    ~TemporaryFile()
    {
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    [[nodiscard]] bool is_open() const { return m_fd.is_open(); }
    [[nodiscard]] int fd() const { return m_fd.get(); }
    bool close() { return m_fd.close(); }

    bool rename_to(const std::filesystem::path& target)
    {
        if (::rename(m_path.c_str(), target.c_str()) != 0)
            return false;
        m_path.clear();
        return true;
    }

private:
    std::string m_path;
    FileDescriptor m_fd;
};

}  // namespace

Settings load_settings(const std::filesystem::path& directory)
{
    return load_settings(directory, read_environment(SERVER_ENVIRONMENT_VARIABLE.data()));
}

Settings load_settings(const std::filesystem::path& directory, const std::optional<std::string>& server_variable)
{
    Settings settings = default_settings();
    if (auto parsed = read_settings_file(directory / SETTINGS_FILE_NAME))
        settings = std::move(*parsed);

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
        return Failure{std::string(MESSAGE_DIRECTORY_UNAVAILABLE), FailureKind::Io};

    std::string text = serialize_settings(settings);
    if (!utf8::is_valid(text))
        return Failure{std::string(MESSAGE_NOT_SERIALIZABLE), FailureKind::InvalidInput};

    auto lock = lock_directory(directory);
    if (!lock)
        return Failure{std::string(MESSAGE_NOT_SAVED), FailureKind::Io};
    // Resolved once: every step below works on the same file.
    auto target = resolve_target(directory / SETTINGS_FILE_NAME);
    if (!target)
        return Failure{std::string(MESSAGE_NOT_SAVED), FailureKind::Io};

    struct stat existing{};
    const bool exists = ::stat(target->c_str(), &existing) == 0;
    if (!exists && errno != ENOENT)
        return Failure{std::string(MESSAGE_NOT_SAVED), FailureKind::Io};

    TemporaryFile temporary(*target);
    if (!temporary.is_open())
        return Failure{std::string(MESSAGE_NOT_SAVED), FailureKind::Io};
    // A new file is private to the user; a replaced one keeps its permissions.
    if (exists && ::fchmod(temporary.fd(), existing.st_mode & 0777) != 0)
        return Failure{std::string(MESSAGE_NOT_SAVED), FailureKind::Io};
    // Flushed before the rename, so that a power cut never leaves a short file behind.
    bool written = write_all(temporary.fd(), text) && ::fsync(temporary.fd()) == 0;
    written = temporary.close() && written;
    if (!written)
        return Failure{std::string(MESSAGE_NOT_SAVED), FailureKind::Io};

    // A file that does not load was read as the default record: writing over it
    // would lose every server it names, so it is kept aside for the user. Decided
    // here, under the lock, so that of two instances only the first moves it.
    if (exists && S_ISREG(existing.st_mode) && !read_settings_file(*target)) {
        std::filesystem::path kept = *target;
        kept += INVALID_SUFFIX;
        if (::rename(target->c_str(), kept.c_str()) != 0)
            return Failure{std::string(MESSAGE_NOT_SAVED), FailureKind::Io};
    }

    if (!temporary.rename_to(*target))
        return Failure{std::string(MESSAGE_NOT_SAVED), FailureKind::Io};
    // Makes the renames themselves durable; the new file is in place either way.
    (void)sync_directory(target->parent_path());
    return ok();
}

}  // namespace ruvo::settings
