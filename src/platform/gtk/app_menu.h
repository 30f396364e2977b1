#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "menu/menu.h"

namespace ruvo::gtk {

// Installs the French menu bar on the application: one `app.` action per
// item, with its keyboard shortcuts; `activate` runs the item chosen.
void install_app_menu(GtkApplication* application, std::function<void(const menu::MenuItem& item)> activate);

}  // namespace ruvo::gtk
