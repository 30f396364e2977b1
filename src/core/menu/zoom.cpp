#include "menu/zoom.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "page/page_scripts.h"

namespace ruvo::menu {

double next_zoom(double current, ZoomMode mode, double step)
{
    // Rounded in tenths so that the stored factor is the double nearest a
    // tenth: repeated steps never drift.
    double factor = mode == ZoomMode::Reset ? 1.0 : std::round((current + step) * 10.0) / 10.0;
    return std::clamp(factor, settings::MIN_ZOOM, settings::MAX_ZOOM);
}

std::string zoom_notice_text(double factor)
{
    const auto percent = static_cast<long long>(std::round(factor * 100.0));
    return "Zoom : " + std::to_string(percent) + " %";
}

void change_zoom(settings::SettingsStore& settings, shell::WindowShell& shell, ZoomMode mode, double step)
{
    std::optional<double> factor;
    Status stored = settings.modify([&](settings::Settings& record) {
        factor = next_zoom(record.window.zoom, mode, step);
        record.window.zoom = *factor;
        return ok();
    });
    if (!stored || !factor)
        return;

    for (const std::string& label : shell.labels()) {
        if (label == shell::PLATFORM_LABEL || label.starts_with(shell::POPUP_LABEL_PREFIX))
            (void)shell.set_zoom(label, *factor);
    }
    if (shell.has_window(shell::PLATFORM_LABEL))
        shell.evaluate_script(shell::PLATFORM_LABEL,
                              page::page_notice_script(page::NoticeKind::Info, zoom_notice_text(*factor)));
}

}  // namespace ruvo::menu
