#pragma once

// What a change of a platform window's title asks of the desktop: the unread
// badge, the window's urgency, a notification and the window title.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ruvo::attention {

inline constexpr std::string_view CALL_NOTIFICATION_TITLE = "TAVI \u2014 Appel entrant";
inline constexpr std::string_view CALL_NOTIFICATION_INVITATION = "\nOuvrez TAVI pour rejoindre ou refuser.";
inline constexpr std::string_view CALL_WITHOUT_CALLER = "Un appel ou une réunion Ruvo vous attend.";
inline constexpr std::string_view UNREAD_NOTIFICATION_TITLE = "TAVI";

// Shared by every platform window: the last count and call state any title showed.
struct Attention {
    std::atomic<std::int64_t> unread{0};
    std::atomic<bool> in_call{false};
};

enum class AttentionKind { None, Critical, Informational };

struct Notification {
    std::string title;
    std::string body;
    bool operator==(const Notification&) const = default;
};

struct AttentionUpdate {
    std::optional<std::int64_t> badge;  // nullopt clears the badge
    AttentionKind attention = AttentionKind::None;
    std::optional<Notification> notification;  // already safe for body markup
    std::string window_title;
    bool operator==(const AttentionUpdate&) const = default;
};

// Records the title's count and call state, and says what to show. No
// urgency and no notification while the window has the focus or when the
// focus could not be read.
[[nodiscard]] AttentionUpdate on_title_changed(Attention& state, std::string_view title,
                                               bool window_focused_or_unknown);

// Text a notification server may read as markup: & < > escaped, control
// characters dropped, invalid UTF-8 replaced by U+FFFD.
[[nodiscard]] std::string notification_safe_text(std::string_view text);

}  // namespace ruvo::attention
