#pragma once

// The window operations the application needs, behind a small interface so
// that lifecycle and command logic run the same over GTK and over a test double.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "url/url.h"

namespace ruvo::shell {

inline constexpr std::string_view SETTINGS_LABEL = "settings";
inline constexpr std::string_view PLATFORM_LABEL = "main";
inline constexpr std::string_view POPUP_LABEL_PREFIX = "popup-";

struct LogicalSize {
    double width = 0;
    double height = 0;
    bool operator==(const LogicalSize&) const = default;
};

enum class WindowContent { LocalPage, RemotePlatform };

struct WindowSpec {
    std::string label;
    std::string url;
    std::string title;
    LogicalSize size;
    LogicalSize minimum_size;
    bool maximized = false;
    // A window made hidden waits for a later show().
    bool shown = true;
    WindowContent content = WindowContent::LocalPage;
    // Origin every navigation of a platform web view is judged against.
    std::optional<url::Origin> platform_origin;
};

class WindowShell {
public:
    virtual ~WindowShell() = default;

    [[nodiscard]] virtual Status create_window(const WindowSpec& spec) = 0;
    [[nodiscard]] virtual bool has_window(std::string_view label) const = 0;
    [[nodiscard]] virtual std::vector<std::string> labels() const = 0;

    // Fail with the shell's own French text when the window is gone.
    [[nodiscard]] virtual Result<std::string> current_url(std::string_view label) const = 0;
    [[nodiscard]] virtual Status navigate(std::string_view label, std::string_view url) = 0;
    [[nodiscard]] virtual Status show(std::string_view label) = 0;
    [[nodiscard]] virtual Status hide(std::string_view label) = 0;
    [[nodiscard]] virtual Status focus(std::string_view label) = 0;
    [[nodiscard]] virtual Status unminimize(std::string_view label) = 0;
    [[nodiscard]] virtual Status close(std::string_view label) = 0;

    // Runs a script in the window's page; the result is not waited for.
    virtual void evaluate_script(std::string_view label, std::string_view script) = 0;

    [[nodiscard]] virtual Status set_zoom(std::string_view label, double factor) = 0;
    [[nodiscard]] virtual Result<bool> is_maximized(std::string_view label) const = 0;
    [[nodiscard]] virtual Result<double> scale_factor(std::string_view label) const = 0;
    // Inner size in physical pixels.
    [[nodiscard]] virtual Result<LogicalSize> inner_size(std::string_view label) const = 0;
};

// The shell's text when an operation names a window that no longer exists.
inline constexpr std::string_view MESSAGE_WINDOW_MISSING = "Fenêtre introuvable.";

}  // namespace ruvo::shell
