#include "gtk/app_menu.h"

#include <memory>
#include <string>
#include <vector>

#include "gtk/gobject_ptr.h"

namespace ruvo::gtk {

namespace {

constexpr const char* ITEM_KEY = "ruvo-menu-item";

struct ItemAction {
    menu::MenuItem item;
    std::shared_ptr<std::function<void(const menu::MenuItem&)>> activate;
};

// Text editing keys stay with the focused page, where they act on its field
// or selection: an application shortcut would take them first in GTK 4.
bool keys_belong_to_the_page(const menu::MenuItem& item)
{
    using enum menu::StandardItem;
    if (!item.standard)
        return false;
    switch (*item.standard) {
    case Undo:
    case Redo:
    case Cut:
    case Copy:
    case Paste:
    case SelectAll:
        return true;
    default:
        return false;
    }
}

// What keyboards offer beside the shortcut the menu shows.
std::vector<std::string> extra_keys(std::string_view id)
{
    if (id == menu::ITEM_ZOOM_IN)
        return {"<Primary>plus", "<Primary>KP_Add"};
    if (id == menu::ITEM_ZOOM_OUT)
        return {"<Primary>KP_Subtract", "<Primary>underscore"};
    if (id == menu::ITEM_ZOOM_RESET)
        return {"<Primary>KP_0"};
    return {};
}

void add_action(GtkApplication* application, const menu::MenuItem& item,
                const std::shared_ptr<std::function<void(const menu::MenuItem&)>>& activate)
{
    auto action = adopt(g_simple_action_new(item.action.c_str(), nullptr));
    g_object_set_data_full(G_OBJECT(action.get()), ITEM_KEY, new ItemAction{item, activate},
                           [](gpointer data) { delete static_cast<ItemAction*>(data); });
    g_signal_connect(action.get(), "activate", G_CALLBACK(+[](GSimpleAction* self, GVariant*, gpointer) {
                         auto* bound = static_cast<ItemAction*>(g_object_get_data(G_OBJECT(self), ITEM_KEY));
                         (*bound->activate)(bound->item);
                     }),
                     nullptr);
    g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action.get()));

    std::vector<std::string> keys;
    if (auto shown = menu::gtk_accelerator(item.accelerator); shown && !keys_belong_to_the_page(item))
        keys.push_back(*shown);
    for (std::string& key : extra_keys(item.id))
        keys.push_back(std::move(key));
    std::vector<const char*> key_texts;
    for (const std::string& key : keys)
        key_texts.push_back(key.c_str());
    key_texts.push_back(nullptr);
    std::string detailed = "app." + item.action;
    gtk_application_set_accels_for_action(application, detailed.c_str(), key_texts.data());
}

}  // namespace

void install_app_menu(GtkApplication* application, std::function<void(const menu::MenuItem& item)> activate)
{
    auto shared = std::make_shared<std::function<void(const menu::MenuItem&)>>(std::move(activate));
    auto bar = adopt(g_menu_new());
    for (const menu::Menu& top : menu::menu_bar()) {
        auto submenu = adopt(g_menu_new());
        for (const std::vector<menu::MenuItem>& items : top.sections) {
            auto section = adopt(g_menu_new());
            for (const menu::MenuItem& item : items) {
                add_action(application, item, shared);
                std::string detailed = "app." + item.action;
                auto entry = adopt(g_menu_item_new(item.text.c_str(), detailed.c_str()));
                // Shown beside the item even where the key itself stays with the page.
                if (auto shown = menu::gtk_accelerator(item.accelerator))
                    g_menu_item_set_attribute(entry.get(), "accel", "s", shown->c_str());
                g_menu_append_item(section.get(), entry.get());
            }
            g_menu_append_section(submenu.get(), nullptr, G_MENU_MODEL(section.get()));
        }
        g_menu_append_submenu(bar.get(), top.title.c_str(), G_MENU_MODEL(submenu.get()));
    }
    gtk_application_set_menubar(application, G_MENU_MODEL(bar.get()));
}

}  // namespace ruvo::gtk
