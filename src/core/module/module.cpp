#include "module/module.h"

#include "common/utf8.h"

namespace ruvo::module {

// RUVO_OPEN_SERVER comes from the build-time environment (TAVI_OPEN_SERVER).
const std::string_view OPEN_SERVER = RUVO_OPEN_SERVER;

bool has_open_server()
{
    return !utf8::trim_white_space(OPEN_SERVER).empty();
}

std::optional<MenuPage> find_page(std::string_view id)
{
    for (const MenuPage& page : MENU_PAGES) {
        if (page.id == id)
            return page;
    }
    return std::nullopt;
}

}  // namespace ruvo::module
