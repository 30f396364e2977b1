#pragma once

#include <gio/gio.h>

#include "commands/early_probe.h"
#include "gtk/gobject_ptr.h"

namespace ruvo::cli {

using SessionBus = gtk::GObjectPtr<GDBusConnection>;

// With automatic opening, starts checking the active server before the
// window module loads, unless another instance already runs (it will be
// handed this launch and check nothing). The session bus connection is
// returned to be kept: the application's registration then reuses it.
SessionBus start_early_check(commands::EarlyProbe& early);

}  // namespace ruvo::cli
