#include "update/pending.h"

#include <utility>

namespace ruvo::update {

void Pending::store(AvailableUpdate update)
{
    std::lock_guard lock(m_mutex);
    m_update = std::move(update);
}

std::optional<AvailableUpdate> Pending::take()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_update, std::nullopt);
}

}  // namespace ruvo::update
