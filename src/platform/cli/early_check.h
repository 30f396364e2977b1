#pragma once

#include <memory>

#include "commands/early_probe.h"

namespace ruvo::cli {

// A connection to the session bus (a GDBusConnection), or none; closed when
// the last holder goes.
using SessionBus = std::shared_ptr<void>;

// With automatic opening, starts checking the active server before the
// window module loads, unless another instance already runs (it will be
// handed this launch and check nothing). The session bus connection is
// returned to be kept: the application's registration then reuses it.
SessionBus start_early_check(commands::EarlyProbe& early);

}  // namespace ruvo::cli
