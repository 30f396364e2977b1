#include "gtk/page_notice.h"

#include <string>

namespace ruvo::gtk {

void show_page_notice(WebKitWebView* web_view, page::NoticeKind kind, std::string_view text)
{
    if (web_view == nullptr)
        return;
    std::string script = page::page_notice_script(kind, text);
    webkit_web_view_evaluate_javascript(web_view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

}  // namespace ruvo::gtk
