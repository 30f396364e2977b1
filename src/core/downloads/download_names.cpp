#include "downloads/download_names.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ruvo::downloads {

namespace {

constexpr std::array<std::string_view, 4> DOUBLE_EXTENSIONS = {".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst"};
constexpr unsigned MAX_NUMBERED_NAMES = 1000;

// Position where " (n)" goes: before the extension, if the name has one.
std::size_t extension_start(std::string_view name)
{
    for (std::string_view extension : DOUBLE_EXTENSIONS) {
        if (name.size() > extension.size() && name.ends_with(extension))
            return name.size() - extension.size();
    }
    std::size_t dot = name.rfind('.');
    // A leading dot names a hidden file, not an extension.
    if (dot == std::string_view::npos || dot == 0)
        return name.size();
    return dot;
}

}  // namespace

std::string file_name_from_url(const url::Url& address)
{
    if (address.has_opaque_path())
        return std::string(FALLBACK_FILE_NAME);
    std::string path = address.pathname();
    std::string last = path.substr(path.rfind('/') + 1);
    if (last.empty() || last == "." || last == "..")
        return std::string(FALLBACK_FILE_NAME);
    return last;
}

std::string numbered_name(std::string_view name, unsigned number)
{
    std::size_t split = extension_start(name);
    std::string numbered(name.substr(0, split));
    numbered += " (" + std::to_string(number) + ")";
    numbered += name.substr(split);
    return numbered;
}

std::filesystem::path downloads_folder(const char* xdg_download_dir, const char* home,
                                       const std::filesystem::path& temporary)
{
    if (xdg_download_dir != nullptr && *xdg_download_dir != '\0')
        return xdg_download_dir;
    if (home != nullptr && *home != '\0')
        return std::filesystem::path(home) / "Downloads";
    return temporary;
}

std::optional<std::filesystem::path> claim_free_path(const std::filesystem::path& folder, std::string_view name)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    for (unsigned number = 0; number < MAX_NUMBERED_NAMES; ++number) {
        std::filesystem::path candidate = folder / (number == 0 ? std::string(name) : numbered_name(name, number));
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

std::string display_name(const std::filesystem::path& destination)
{
    return destination.filename().string();
}

std::string requested_notice(std::string_view name)
{
    return "Téléchargement de « " + std::string(name) + " » dans votre dossier Téléchargements…";
}

std::string success_notice(std::string_view name)
{
    return "« " + std::string(name) + " » est enregistré dans Téléchargements.";
}

std::string failure_notice(std::string_view name)
{
    return "Le téléchargement de « " + std::string(name) + " » a échoué.";
}

}  // namespace ruvo::downloads
