#pragma once

// Where a download goes and what the notices about it say.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace ruvo::downloads {

inline constexpr std::string_view FALLBACK_FILE_NAME = "telechargement-tavi";
inline constexpr std::string_view FALLBACK_DISPLAY_NAME = "le fichier";
// The longest file name Linux file systems take (NAME_MAX), in bytes.
inline constexpr std::size_t MAX_FILE_NAME_BYTES = 255;

// The last segment of the URL's path exactly as written (percent escapes
// kept), made safe by safe_file_name.
[[nodiscard]] std::string file_name_from_url(const url::Url& address);

// `name` without its leading dots, the fallback name when nothing else is
// left, shortened to MAX_FILE_NAME_BYTES keeping its extension and whole
// UTF-8 characters.
[[nodiscard]] std::string safe_file_name(std::string_view name);

// "rapport.pdf", 2 → "rapport (2).pdf"; "archive.tar.gz", 1 → "archive (1).tar.gz";
// the part before the number shortened when the result would not fit in
// MAX_FILE_NAME_BYTES.
[[nodiscard]] std::string numbered_name(std::string_view name, unsigned number);

// The XDG download folder, else $HOME/Downloads, else the temporary folder.
[[nodiscard]] std::filesystem::path downloads_folder(const char* xdg_download_dir, const char* home,
                                                     const std::filesystem::path& temporary);

// Claims an unused name in `folder` for `name` (a safe_file_name) by
// creating it empty and exclusively ("name", then "name (1)", …), so that two
// downloads never get the same file and an existing file is never replaced.
// Nothing when no name could be claimed.
[[nodiscard]] std::optional<std::filesystem::path> claim_free_path(const std::filesystem::path& folder,
                                                                   std::string_view name);

// The name shown in the notices: the destination's last component.
[[nodiscard]] std::string display_name(const std::filesystem::path& destination);

[[nodiscard]] std::string requested_notice(std::string_view name);
[[nodiscard]] std::string success_notice(std::string_view name);
[[nodiscard]] std::string failure_notice(std::string_view name);

}  // namespace ruvo::downloads
