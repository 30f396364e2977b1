#pragma once

// The update feature is not built yet. The application reaches it only here:
// the silent check a little after start-up and the install route. Both do
// nothing until the updater lands; then these bodies change, not their callers.

namespace ruvo::app {

// The silent check waits this long, so that the launcher settles first.
inline constexpr int STARTUP_UPDATE_DELAY_SECONDS = 8;

// Not built yet: will look for a newer signed package without a word to the user.
inline void check_for_updates_silently() {}

// Not built yet: the menu's check, which will say what it found.
inline void check_for_updates_interactively() {}

// Not built yet: will install the package the check found.
inline void install_pending_update() {}

}  // namespace ruvo::app
