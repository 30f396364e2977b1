#include "downloads/download_names.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ruvo::downloads {

namespace {

constexpr std::array<std::string_view, 4> DOUBLE_EXTENSIONS = {".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst"};
constexpr unsigned MAX_NUMBERED_NAMES = 1000;
// Longer than this, what follows the last dot is part of the name, not a type
// worth keeping whole when the name is shortened.
constexpr std::size_t MAX_EXTENSION_BYTES = 32;

struct NameParts {
    std::string_view stem;
    std::string_view extension;
};

NameParts split_extension(std::string_view name)
{
    std::size_t split = name.size();
    for (std::string_view extension : DOUBLE_EXTENSIONS) {
        if (name.size() > extension.size() && name.ends_with(extension)) {
            split = name.size() - extension.size();
            break;
        }
    }
    if (split == name.size()) {
        std::size_t dot = name.rfind('.');
        // A leading dot names a hidden file, not an extension.
        if (dot != std::string_view::npos && dot != 0)
            split = dot;
    }
    if (name.size() - split > MAX_EXTENSION_BYTES)
        split = name.size();
    return {name.substr(0, split), name.substr(split)};
}

bool is_utf8_continuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The start of `text` of at most `size` bytes, not ending inside a UTF-8
// character. Only a character's three continuation bytes are stepped back
// over: text that is not UTF-8 is cut where it must be.
std::string_view utf8_prefix(std::string_view text, std::size_t size)
{
    if (text.size() <= size)
        return text;
    for (int stepped = 0; stepped < 3 && size > 0 && is_utf8_continuation(text[size]); ++stepped)
        --size;
    return text.substr(0, size);
}

// stem + middle + extension, the stem shortened so that it all fits in a file name.
std::string joined_within_limit(NameParts parts, std::string_view middle)
{
    std::size_t room = MAX_FILE_NAME_BYTES - middle.size() - parts.extension.size();
    std::string joined(utf8_prefix(parts.stem, room));
    joined += middle;
    joined += parts.extension;
    return joined;
}

}  // namespace

std::string file_name_from_url(const url::Url& address)
{
    if (address.has_opaque_path())
        return std::string(FALLBACK_FILE_NAME);
    std::string path = address.pathname();
    return safe_file_name(std::string_view(path).substr(path.rfind('/') + 1));
}

std::string safe_file_name(std::string_view name)
{
    // A dot file could be one the shell or a program reads at start-up, when
    // the download folder is the home folder.
    std::size_t first = name.find_first_not_of('.');
    if (first == std::string_view::npos)
        return std::string(FALLBACK_FILE_NAME);
    return joined_within_limit(split_extension(name.substr(first)), "");
}

std::string numbered_name(std::string_view name, unsigned number)
{
    return joined_within_limit(split_extension(name), " (" + std::to_string(number) + ")");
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
