#pragma once

// Installs a verified update package into the per-user layout:
//   <root>/<version>/ruvo, libruvo-gui.so, …   one folder per version
//   <root>/current -> <version>                  switched with one rename

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace ruvo::update {

struct UserInstallation {
    std::filesystem::path root;             // the folder holding the version folders
    std::filesystem::path running_folder;   // the version folder the program runs from
};

inline constexpr std::string_view CURRENT_LINK_NAME = "current";
inline constexpr std::string_view PROGRAM_FILE_NAME = "ruvo";
inline constexpr std::string_view SYSTEM_INSTALLATION_MESSAGE =
    "Ruvo est installé pour tout le système : mettez-le à jour avec le gestionnaire de paquets de votre système.";

// The installation `program` (the running program's real path) belongs to,
// when it is the per-user layout and its folder is the user's to change.
[[nodiscard]] Result<UserInstallation> find_user_installation(const std::filesystem::path& program);

// Unpacks a tar archive into `destination` (an empty folder): regular files,
// folders and symbolic links that stay inside it, nothing else; no absolute
// path, no "..", no entry through a link. Everything is flushed to disk.
[[nodiscard]] Status unpack_package(const std::filesystem::path& archive, const std::filesystem::path& destination);

// Unpacks into a new folder <root>/<version> beside the running one, then
// points `current` at it with one rename. Returns the new program's path.
[[nodiscard]] Result<std::filesystem::path> install_package(const std::filesystem::path& archive,
                                                             const UserInstallation& installation,
                                                             std::string_view version);

}  // namespace ruvo::update
