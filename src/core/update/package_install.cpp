/*
 * Installs a downloaded tar package into a per-user layout: a root folder holds one folder per
 * version plus a CURRENT_LINK_NAME symbolic link naming the running one. find_user_installation
 * accepts only a program whose folder is the one that link resolves to, inside a writable root.
 * install_package unpacks into a fresh hidden folder through unpack_package. That function checks
 * every entry path, refuses links leaving the folder and special files, and flushes files and
 * folders to disk. install_package then requires the program file, renames the folder to the
 * version name, and replaces the link with a rename.
 */
#include "update/package_install.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstdlib>
#include <memory>
#include <system_error>

namespace ruvo::update {

namespace fs = std::filesystem;

namespace {

// Longest version string accepted as a folder name.
constexpr std::size_t MAX_VERSION_LENGTH = 64;

struct ArchiveFree {
    void operator()(archive* handle) const { archive_read_free(handle); }
};

// Owns one descriptor and closes it when destroyed; a negative value means none. It cannot be
// copied, so each open is closed once.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

Failure unpack_failure(std::string what)
{
    return Failure{"paquet refusé : " + std::move(what), FailureKind::Refused};
}

Failure io_failure(std::string what)
{
    return Failure{std::move(what), FailureKind::Io};
}

// Opens the path with the given flags (O_DIRECTORY for folders) and fsyncs it; false if either
// step fails.
bool sync_path(const fs::path& path, int flags)
{
    FileDescriptor fd(::open(path.c_str(), flags | O_CLOEXEC));
    return fd.valid() && ::fsync(fd.get()) == 0;
}

// A relative path of plain names: no root, no "." or "..", nothing empty.
bool is_plain_relative(const fs::path& path)
{
    // Iterating a path yields its components, so "." or ".." anywhere, as in "a/../b", is
    // rejected.
    if (path.empty() || path.is_absolute() || path.has_root_name())
        return false;
    for (const fs::path& part : path) {
        std::string name = part.string();
        if (name.empty() || name == "." || name == "..")
            return false;
    }
    return true;
}

// Entry names as tar writes them: "./a/b", "a/b/" for a folder.
fs::path entry_path(const char* name)
{
    // Example: "./bin/app/" becomes "bin/app", "./" becomes empty, "." stays ".", and a lone "/"
    // is kept.
    std::string text = name != nullptr ? name : "";
    while (text.starts_with("./"))
        text.erase(0, 2);
    while (text.size() > 1 && text.ends_with('/'))
        text.pop_back();
    return fs::path(text);
}

// Purely lexical: the candidate is normalized, the folder is not, and no link is resolved.
// Example: with folder /r/p, /r/p/bin/../lib is inside and /r/p/../b is not.
bool inside(const fs::path& folder, const fs::path& candidate)
{
    fs::path normal = candidate.lexically_normal();
    auto [folder_end, candidate_end] = std::mismatch(folder.begin(), folder.end(), normal.begin(), normal.end());
    return folder_end == folder.end();
}

// No folder on the way to an entry may be a link: writing through one could
// land anywhere.
bool parents_are_plain_folders(const fs::path& destination, const fs::path& relative)
{
    fs::path walked = destination;
    for (auto part = relative.begin(); part != relative.end(); ++part) {
        // The last component is the entry itself, so only its parents are checked.
        if (std::next(part) == relative.end())
            break;
        walked /= *part;
        struct stat info {};
        if (::lstat(walked.c_str(), &info) != 0) {
            // Once one component is missing, no deeper one can exist.
            if (errno == ENOENT)
                return true;  // created below as a folder
            return false;
        }
        if (!S_ISDIR(info.st_mode))
            return false;
    }
    return true;
}

Status write_regular_file(archive* reader, const fs::path& target, mode_t mode)
{
    // O_EXCL and O_NOFOLLOW refuse an existing file or a link at the target, so a later entry
    // cannot overwrite an earlier one. The 0755 mask drops setuid, setgid, sticky and group or
    // other write bits.
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0755));
    if (!fd.valid())
        return io_failure("écriture de « " + target.filename().string() + " » impossible");
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    la_int64_t written = 0;
    for (;;) {
        int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            return unpack_failure("archive endommagée");
        // Blocks can start past the end of what was written, leaving a hole; seek to the block's
        // offset before writing.
        if (offset != written && ::lseek(fd.get(), offset, SEEK_SET) < 0)
            return io_failure("écriture impossible");
        const char* bytes = static_cast<const char*>(block);
        std::size_t left = size;
        // write may write less than asked, so the loop continues until the block is done.
        while (left > 0) {
            ssize_t done = ::write(fd.get(), bytes, left);
            if (done < 0)
                return io_failure("écriture impossible");
            bytes += done;
            left -= static_cast<std::size_t>(done);
        }
        written = offset + static_cast<la_int64_t>(size);
    }
    // ftruncate sets the final length so that a trailing hole still gives the full size; fsync
    // flushes the data.
    if (::ftruncate(fd.get(), written) != 0 || ::fsync(fd.get()) != 0)
        return io_failure("écriture impossible");
    return ok();
}

Status extract_entry(archive* reader, archive_entry* entry, const fs::path& destination)
{
    fs::path relative = entry_path(archive_entry_pathname(entry));
    // An entry "./" or "." names the archive root and is skipped.
    if (relative.empty() || relative == ".")
        return ok();  // the archive's own root folder
    std::string shown = relative.string();
    if (!is_plain_relative(relative))
        return unpack_failure("chemin hors du dossier « " + shown + " »");
    if (!parents_are_plain_folders(destination, relative))
        return unpack_failure("chemin à travers un lien « " + shown + " »");
    fs::path target = destination / relative;
    std::error_code error;
    // Missing parents, which parents_are_plain_folders allows, are created here as folders.
    fs::create_directories(target.parent_path(), error);
    if (error)
        return io_failure("création de dossier impossible");

    // A hard link must point to a regular file already extracted inside the destination, checked
    // by the same path rules.
    if (const char* hard_link = archive_entry_hardlink(entry)) {
        fs::path source = entry_path(hard_link);
        struct stat info {};
        if (!is_plain_relative(source) || !parents_are_plain_folders(destination, source)
            || ::lstat((destination / source).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return unpack_failure("lien physique hors du dossier « " + shown + " »");
        if (::link((destination / source).c_str(), target.c_str()) != 0)
            return io_failure("création du lien « " + shown + " » impossible");
        return ok();
    }

    mode_t mode = archive_entry_mode(entry);
    switch (archive_entry_filetype(entry)) {
    case AE_IFDIR:
        // An existing folder is accepted, for example one created earlier as a parent.
        if (::mkdir(target.c_str(), 0755) != 0 && errno != EEXIST)
            return io_failure("création de dossier impossible");
        return ok();
    case AE_IFREG:
        return write_regular_file(reader, target, mode);
    case AE_IFLNK: {
        const char* link_target = archive_entry_symlink(entry);
        fs::path pointed = link_target != nullptr ? fs::path(link_target) : fs::path();
        // The link target must be relative and resolve lexically inside the destination from the
        // link's folder. From "bin/x", "../lib" is allowed and "../../etc" is not.
        if (pointed.empty() || pointed.is_absolute() || !inside(destination, target.parent_path() / pointed))
            return unpack_failure("lien hors du dossier « " + shown + " »");
        if (::symlink(pointed.c_str(), target.c_str()) != 0)
            return io_failure("création du lien « " + shown + " » impossible");
        return ok();
    }
    default:
        // Devices, FIFOs and sockets are refused.
        return unpack_failure("fichier spécial « " + shown + " »");
    }
}

bool is_version_folder_name(std::string_view version)
{
    // A leading '.' is refused, which keeps versions apart from ".", "..", and the hidden
    // .partial- and .current- entries.
    if (version.empty() || version.size() > MAX_VERSION_LENGTH || version.front() == '.')
        return false;
    for (char c : version) {
        bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.'
            || c == '-' || c == '+';
        if (!allowed)
            return false;
    }
    // A version named like the link would replace it.
    return version != CURRENT_LINK_NAME;
}

}  // namespace

Result<UserInstallation> find_user_installation(const fs::path& program)
{
    std::error_code error;
    // weakly_canonical resolves the link the program was started through, so running_folder is the
    // real version folder and its parent is the root.
    fs::path running_folder = fs::weakly_canonical(program, error).parent_path();
    fs::path root = running_folder.parent_path();
    fs::path current = root / std::string(CURRENT_LINK_NAME);
    // The installation is per-user only if root/CURRENT_LINK_NAME is a symbolic link resolving to
    // the running folder; a copied or system install fails here.
    bool per_user = !error && fs::is_symlink(fs::symlink_status(current, error))
        && fs::equivalent(current, running_folder, error) && !error;
    if (!per_user || ::access(root.c_str(), W_OK) != 0)
        return Failure{std::string(SYSTEM_INSTALLATION_MESSAGE), FailureKind::Refused};
    return UserInstallation{root, running_folder};
}

Status unpack_package(const fs::path& archive_path, const fs::path& destination)
{
    // The unique_ptr frees the reader on every return path.
    std::unique_ptr<archive, ArchiveFree> reader(archive_read_new());
    if (!reader)
        return io_failure("lecture du paquet impossible");
    archive_read_support_format_tar(reader.get());
    archive_read_support_format_gnutar(reader.get());
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_filter_xz(reader.get());
    archive_read_support_filter_zstd(reader.get());
    // Opens the archive with a 64 KiB read block size.
    if (archive_read_open_filename(reader.get(), archive_path.c_str(), 64 * 1024) != ARCHIVE_OK)
        return unpack_failure("archive illisible");
    archive_entry* entry = nullptr;
    for (;;) {
        int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            return unpack_failure("archive endommagée");
        if (Status extracted = extract_entry(reader.get(), entry, destination); !extracted)
            return extracted;
    }
    // Each folder flushes its own entries; the files were flushed as written.
    std::error_code error;
    // An error while iterating ends the loop and is reported just after it.
    for (auto it = fs::recursive_directory_iterator(destination, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error) && !sync_path(it->path(), O_RDONLY | O_DIRECTORY))
            return io_failure("écriture impossible");
    }
    if (error || !sync_path(destination, O_RDONLY | O_DIRECTORY))
        return io_failure("écriture impossible");
    return ok();
}

Result<fs::path> install_package(const fs::path& archive_path, const UserInstallation& installation,
                                 std::string_view version)
{
    // The version is checked as a folder name before it enters a path, so it cannot contain '/' or
    // be "..".
    if (!is_version_folder_name(version))
        return Failure{"version invalide", FailureKind::InvalidInput};
    fs::path final_folder = installation.root / std::string(version);
    std::error_code error;
    // Reinstalling the running version is refused, since removing its folder below would delete
    // the running program.
    if (fs::equivalent(final_folder, installation.running_folder, error))
        return Failure{"cette version est déjà installée", FailureKind::Refused};

    // mkdtemp creates a unique hidden folder inside the root, so the rename below stays within one
    // folder.
    std::string pattern = (installation.root / ".partial-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return io_failure("création du dossier de la nouvelle version impossible");
    fs::path partial(pattern);
    // Removes the partial folder after a failure; errors from the removal are ignored.
    auto discard_partial = [&] { fs::remove_all(partial, error); };

    if (Status unpacked = unpack_package(archive_path, partial); !unpacked) {
        discard_partial();
        return unpacked.failure();
    }
    struct stat program {};
    fs::path new_program = partial / std::string(PROGRAM_FILE_NAME);
    // The package must hold the program at its top level as a regular file the owner can execute.
    if (::lstat(new_program.c_str(), &program) != 0 || !S_ISREG(program.st_mode) || (program.st_mode & S_IXUSR) == 0) {
        discard_partial();
        return unpack_failure("programme absent");
    }
    ::chmod(partial.c_str(), 0755);

    // A folder of that version left by an earlier attempt is not the running one: replace it.
    fs::remove_all(final_folder, error);
    // The rename fails if the removal above did not leave the final folder empty or absent.
    if (::rename(partial.c_str(), final_folder.c_str()) != 0) {
        discard_partial();
        return io_failure("installation de la nouvelle version impossible");
    }
    // The new link is made beside `current`, then renamed over it: no moment without one.
    fs::path next_link;
    // Up to 16 names are tried; symlink fails on an existing name, so a leftover name from another
    // run is skipped.
    for (int attempt = 0; attempt < 16 && next_link.empty(); ++attempt) {
        fs::path candidate =
            installation.root / (".current-" + std::to_string(::getpid()) + "-" + std::to_string(attempt));
        // The link's target is relative, only the version name, so it resolves inside the root.
        if (::symlink(std::string(version).c_str(), candidate.c_str()) == 0)
            next_link = candidate;
    }
    fs::path current = installation.root / std::string(CURRENT_LINK_NAME);
    // Renaming over the existing link replaces it in one step; the spare link is removed if that
    // fails.
    if (next_link.empty() || ::rename(next_link.c_str(), current.c_str()) != 0) {
        if (!next_link.empty())
            ::unlink(next_link.c_str());
        return io_failure("bascule vers la nouvelle version impossible");
    }
    // Flushing the root makes the new folder name and the new link durable.
    if (!sync_path(installation.root, O_RDONLY | O_DIRECTORY))
        return io_failure("écriture impossible");
    // The returned path reaches the new program through its version folder, not through the link.
    return final_folder / std::string(PROGRAM_FILE_NAME);
}

}  // namespace ruvo::update
