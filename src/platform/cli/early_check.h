#pragma once

#include <memory>
#include <utility>

#include "commands/early_probe.h"

namespace ruvo::cli {

// A connection to the session bus, or none; closed when this goes.
class SessionBus {
public:
    SessionBus() = default;
    explicit SessionBus(std::shared_ptr<void> connection)
        : m_connection(std::move(connection))
    {
    }

private:
    std::shared_ptr<void> m_connection;
};

// With automatic opening, starts checking the active server before the
// window module loads, unless another instance already runs (it will be
// handed this launch and check nothing). The session bus connection is
// returned to be kept: the application's registration then reuses it.
SessionBus start_early_check(commands::EarlyProbe& early);

}  // namespace ruvo::cli
