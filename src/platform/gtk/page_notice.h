#pragma once

#include <webkit/webkit.h>

#include <string_view>

#include "page/page_scripts.h"

namespace ruvo::gtk {

// Shows a notice through the page's own TAVIAlerts object; silent without one.
void show_page_notice(WebKitWebView* web_view, page::NoticeKind kind, std::string_view text);

}  // namespace ruvo::gtk
