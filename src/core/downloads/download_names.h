#pragma once

// Where a download goes and what the notices about it say.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace ruvo::downloads {

inline constexpr std::string_view FALLBACK_FILE_NAME = "telechargement-tavi";
inline constexpr std::string_view FALLBACK_DISPLAY_NAME = "le fichier";

// The last segment of the URL's path exactly as written (percent escapes
// kept); the fallback name when the URL has no usable last segment.
[[nodiscard]] std::string file_name_from_url(const url::Url& address);

// "rapport.pdf", 2 → "rapport (2).pdf"; "archive.tar.gz", 1 → "archive (1).tar.gz".
[[nodiscard]] std::string numbered_name(std::string_view name, unsigned number);

// The XDG download folder, else $HOME/Downloads, else the temporary folder.
[[nodiscard]] std::filesystem::path downloads_folder(const char* xdg_download_dir, const char* home,
                                                     const std::filesystem::path& temporary);

// Claims an unused name in `folder` for `name` by creating it empty and
// exclusively ("name", then "name (1)", …), so that two downloads never get
// the same file and an existing file is never replaced. Nothing when no name
// could be claimed.
[[nodiscard]] std::optional<std::filesystem::path> claim_free_path(const std::filesystem::path& folder,
                                                                   std::string_view name);

// The name shown in the notices: the destination's last component.
[[nodiscard]] std::string display_name(const std::filesystem::path& destination);

[[nodiscard]] std::string requested_notice(std::string_view name);
[[nodiscard]] std::string success_notice(std::string_view name);
[[nodiscard]] std::string failure_notice(std::string_view name);

}  // namespace ruvo::downloads
