#include "config/updater.h"

namespace ruvo::config {

const std::string_view UPDATE_PUBLIC_KEY = RUVO_UPDATE_PUBLIC_KEY;

}  // namespace ruvo::config
