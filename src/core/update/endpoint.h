#pragma once

// Where the update service answers: the active server's own origin, with
// placeholders the check fills for this build and this machine.

#include <string>
#include <string_view>

#include "common/result.h"

namespace ruvo::update {

// Path under the server's origin; the placeholders stay as text in the template.
inline constexpr std::string_view ENDPOINT_PATH = "/api/v1/apps/updates/team/{{target}}/{{arch}}/{{current_version}}/";

inline constexpr std::string_view TARGET_OS = "linux";
// The packages this updater installs.
inline constexpr std::string_view BUNDLE_TYPE = "tar";

// Short text of the failure when there is no https server to ask.
inline constexpr std::string_view MESSAGE_NO_UPDATE_SERVER = "aucun serveur https actif";

// What the placeholders become.
struct UpdateTarget {
    std::string target;           // {{target}}
    std::string arch;             // {{arch}}
    std::string current_version;  // {{current_version}}
    std::string bundle_type;      // {{bundle_type}}
    bool operator==(const UpdateTarget&) const = default;
};

// The processor family this program was built for ("x86_64", "aarch64",
// "i686", "armv7", "riscv64"), or "unknown".
[[nodiscard]] std::string_view running_arch();

// linux, running_arch(), RELEASE_VERSION, BUNDLE_TYPE.
[[nodiscard]] UpdateTarget running_target();

// The endpoint template (placeholders as plain text) on the active server's
// origin. Fails with MESSAGE_NO_UPDATE_SERVER (FailureKind::NotFound) when
// there is no active server or it is not https.
[[nodiscard]] Result<std::string> update_endpoint(std::string_view active);

// Replaces {{target}}, {{arch}}, {{current_version}} and {{bundle_type}},
// written plainly or percent-encoded ("%7B%7Barch%7D%7D", any hex case), with
// the target's values, percent-encoded outside [A-Za-z0-9-._~]. Other text is
// kept as it is.
[[nodiscard]] std::string fill_endpoint(std::string_view template_text, const UpdateTarget& target);

}  // namespace ruvo::update
