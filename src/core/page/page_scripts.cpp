#include "page/page_scripts.h"

#include "common/json_text.h"
#include "config/identity.h"
#include "launcher/launcher_names.h"
#include "navigation/allowed_paths.h"
#include "page/desktop_link_script.h"

namespace ruvo::page {

namespace {

std::string_view kind_name(NoticeKind kind)
{
    switch (kind) {
    case NoticeKind::Info: return "info";
    case NoticeKind::Success: return "success";
    case NoticeKind::Error: return "error";
    }
    return "info";
}

}  // namespace

std::string_view desktop_link_script()
{
    return DESKTOP_LINK_SCRIPT;
}

std::string initialization_script()
{
    std::string script = "window.TAVIDesktopShell=Object.freeze({version:";
    script += quote_json_string(config::CODE_VERSION);
    script += ",os:";
    script += quote_json_string(SHELL_OS);
    script += ",settingsRoute:";
    script += quote_json_string(navigation::SERVER_SETTINGS_ROUTE);
    script += "});\n";
    script += desktop_link_script();
    return script;
}

std::string page_notice_script(NoticeKind kind, std::string_view text)
{
    std::string_view name = kind_name(kind);
    std::string script = "window.TAVIAlerts&&typeof TAVIAlerts.";
    script += name;
    script += "==='function'&&TAVIAlerts.";
    script += name;
    script += "(";
    script += quote_json_string(text);
    script += ");";
    return script;
}

std::string launcher_entry_script(std::string_view entry_point)
{
    std::string script = "window.";
    script += launcher::PAGE_OBJECT;
    script += ".";
    script += entry_point;
    script += "();";
    return script;
}

}  // namespace ruvo::page
