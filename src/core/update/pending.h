#pragma once

// The update the last check found, kept until the user accepts it. The check
// stores from its own thread; the install route takes it.

#include <mutex>
#include <optional>

#include "update/manifest.h"

namespace ruvo::update {

class Pending {
public:
    // Replaces what was kept.
    void store(AvailableUpdate update);
    // Moves the kept update out; nothing is kept afterwards.
    [[nodiscard]] std::optional<AvailableUpdate> take();

private:
    std::mutex m_mutex;
    std::optional<AvailableUpdate> m_update;
};

}  // namespace ruvo::update
