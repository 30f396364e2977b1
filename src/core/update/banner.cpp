#include "update/banner.h"

#include "common/json_text.h"
#include "common/utf8.h"
#include "navigation/allowed_paths.h"

namespace ruvo::update {

namespace {

// The body of function(d); d holds title, text, accept (string or null) and route.
constexpr std::string_view BANNER_BODY = R"JS("use strict";
var ID="tavi-update-banner";
var old=document.querySelectorAll('[id="'+ID+'"]');
for(var i=0;i<old.length;i++)old[i].remove();
var box=document.createElement("div");
box.id=ID;
box.setAttribute("role","alertdialog");
box.setAttribute("aria-live","assertive");
box.setAttribute("style","position:fixed;right:18px;bottom:18px;z-index:2147483000;max-width:400px;padding:16px 18px;border-radius:14px;background:#0b2854;color:#fff;font:14px/1.45 system-ui,-apple-system,Segoe UI,sans-serif;box-shadow:0 14px 40px rgba(0,0,0,.35);border-left:5px solid #d96a32");
var title=document.createElement("strong");
title.setAttribute("style","display:block;font-size:15px;margin-bottom:4px");
title.textContent=d.title;
box.appendChild(title);
var text=document.createElement("div");
text.setAttribute("style","white-space:pre-wrap;opacity:.92;max-height:180px;overflow:auto");
text.textContent=d.text;
box.appendChild(text);
var row=document.createElement("div");
row.setAttribute("style","display:flex;gap:8px;justify-content:flex-end;margin-top:12px");
box.appendChild(row);
function dismiss(){box.remove();}
function button(label,primary){
var b=document.createElement("button");
b.type="button";
b.setAttribute("style","border:0;border-radius:999px;padding:8px 16px;font:inherit;font-weight:700;cursor:pointer;"+(primary?"background:#d96a32;color:#fff":"background:rgba(255,255,255,.14);color:#fff"));
b.textContent=label;
row.appendChild(b);
return b;
}
if(typeof d.accept==="string"){
button("Plus tard",false).addEventListener("click",dismiss);
var go=button(d.accept,true);
go.addEventListener("click",function(){go.disabled=true;go.textContent="Préparation…";location.href=d.route;});
}else{
button("Fermer",false).addEventListener("click",dismiss);
setTimeout(function(){if(box.isConnected)box.remove();},20000);
}
(document.body||document.documentElement).appendChild(box);
)JS";

}  // namespace

std::string script_safe_json_string(std::string_view text)
{
    std::string quoted = quote_json_string(utf8::decode_without_bom(text));
    std::string out;
    out.reserve(quoted.size());
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        char c = quoted[i];
        if (c == '<') {
            out += "\\u003c";
        } else if (c == '>') {
            out += "\\u003e";
        } else if (c == '&') {
            out += "\\u0026";
        } else if (quoted.compare(i, 3, "\xE2\x80\xA8") == 0) {
            out += "\\u2028";
            i += 2;
        } else if (quoted.compare(i, 3, "\xE2\x80\xA9") == 0) {
            out += "\\u2029";
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string banner_script(std::string_view title, std::string_view text, std::optional<std::string_view> accept)
{
    std::string script = "(function(d){";
    script += BANNER_BODY;
    script += "})({\"title\":";
    script += script_safe_json_string(title);
    script += ",\"text\":";
    script += script_safe_json_string(text);
    script += ",\"accept\":";
    script += accept ? script_safe_json_string(*accept) : std::string("null");
    script += ",\"route\":";
    script += script_safe_json_string(navigation::UPDATE_INSTALL_ROUTE);
    script += "});";
    return script;
}

std::string banner_script(const Notice& notice)
{
    std::optional<std::string_view> accept;
    if (notice.accept)
        accept = *notice.accept;
    return banner_script(notice.title, notice.text, accept);
}

}  // namespace ruvo::update
