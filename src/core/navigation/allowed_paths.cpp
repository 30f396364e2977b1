#include "navigation/allowed_paths.h"

namespace ruvo::navigation {

bool is_allowed_path(std::string_view path)
{
    if (path == "/")
        return true;
    for (std::string_view prefix : ALLOWED_PATH_PREFIXES) {
        if (path.starts_with(prefix))
            return true;
    }
    return false;
}

}  // namespace ruvo::navigation
