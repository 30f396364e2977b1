#pragma once

#include <gio/gio.h>

#include <memory>

#include "commands/early_probe.h"

namespace ruvo::cli {

struct BusRelease {
    void operator()(GDBusConnection* bus) const { g_object_unref(bus); }
};
using SessionBus = std::unique_ptr<GDBusConnection, BusRelease>;

// With automatic opening, starts checking the active server before the
// window module loads, unless another instance already runs (it will be
// handed this launch and check nothing). The session bus connection is
// returned to be kept: the application's registration then reuses it.
SessionBus start_early_check(commands::EarlyProbe& early);

}  // namespace ruvo::cli
