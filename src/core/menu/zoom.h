#pragma once

// The page zoom of the platform window and its pop-ups, kept in the settings.

#include <string>

#include "settings/settings_store.h"
#include "shell/window_shell.h"

namespace ruvo::menu {

enum class ZoomMode { Relative, Reset };

inline constexpr double ZOOM_STEP = 0.1;

// Pure: the factor after a change, a multiple of 0.1 within [MIN_ZOOM, MAX_ZOOM].
[[nodiscard]] double next_zoom(double current, ZoomMode mode, double step);

// "Zoom : 110 %".
[[nodiscard]] std::string zoom_notice_text(double factor);

// Stores the new factor, then applies it to the platform window and its
// pop-ups and tells the platform window. Nothing changes on screen when the
// settings cannot be changed or saved.
void change_zoom(settings::SettingsStore& settings, shell::WindowShell& shell, ZoomMode mode, double step);

}  // namespace ruvo::menu
