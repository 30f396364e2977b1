#include "attention/attention.h"

#include "attention/title.h"
#include "common/utf8.h"

namespace ruvo::attention {

namespace {

// `added` may exceed the largest signed count.
std::string unread_notification_body(std::uint64_t added, std::int64_t total)
{
    return std::to_string(added) + " nouvel(s) élément(s) : messages Ruvo ou notifications (" +
           std::to_string(total) + " non lu(s) au total).";
}

}  // namespace

std::string notification_safe_text(std::string_view text)
{
    const std::string valid = utf8::decode_without_bom(text);
    std::string safe;
    safe.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const auto byte = static_cast<unsigned char>(valid[i]);
        if (byte < 0x20 || byte == 0x7F)
            continue;
        // C1 controls are C2 80 to C2 9F in UTF-8.
        if (byte == 0xC2 && i + 1 < valid.size()) {
            const auto next = static_cast<unsigned char>(valid[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        switch (valid[i]) {
        case '&':
            safe += "&amp;";
            break;
        case '<':
            safe += "&lt;";
            break;
        case '>':
            safe += "&gt;";
            break;
        default:
            safe += valid[i];
        }
    }
    return safe;
}

AttentionUpdate on_title_changed(Attention& state, std::string_view title, bool window_focused_or_unknown)
{
    const TitleReading reading = parse_title(title);
    const std::int64_t previous_count = state.unread.exchange(reading.count);
    const bool previous_call = state.in_call.exchange(reading.calling);

    AttentionUpdate update;
    if (reading.count >= 1)
        update.badge = reading.count;
    update.window_title = window_title(title);
    if (window_focused_or_unknown)
        return update;

    if (reading.calling && !previous_call) {
        update.attention = AttentionKind::Critical;
        const std::string caller = reading.caller ? notification_safe_text(*reading.caller)
                                                  : std::string(CALL_WITHOUT_CALLER);
        update.notification = Notification{notification_safe_text(CALL_NOTIFICATION_TITLE),
                                           caller + std::string(CALL_NOTIFICATION_INVITATION)};
    } else if (reading.count > previous_count) {
        update.attention = AttentionKind::Informational;
        // Unsigned wrap-around gives the exact difference, which may not fit a signed count.
        const std::uint64_t added =
            static_cast<std::uint64_t>(reading.count) - static_cast<std::uint64_t>(previous_count);
        update.notification = Notification{notification_safe_text(UNREAD_NOTIFICATION_TITLE),
                                           unread_notification_body(added, reading.count)};
    }
    return update;
}

}  // namespace ruvo::attention
