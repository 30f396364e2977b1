#include "page/load_error_page.h"

#include <array>
#include <utility>

#include "navigation/allowed_paths.h"

namespace ruvo::page {

std::string_view load_failure_message(LoadFailure failure)
{
    switch (failure) {
    case LoadFailure::ConnectionRefused:
        return "Le serveur a refusé la connexion : il est peut-être arrêté ou en maintenance.";
    case LoadFailure::HostNotFound:
        return "L’adresse du serveur est introuvable : vérifiez votre connexion à Internet.";
    case LoadFailure::TimedOut:
        return "Le serveur n’a pas répondu à temps.";
    case LoadFailure::Certificate:
        return "Le certificat de sécurité de ce serveur n’est pas valable : Ruvo a interrompu la connexion pour "
               "protéger vos données.";
    case LoadFailure::Other:
        break;
    }
    return "La page n’a pas pu être chargée.";
}

std::string escape_html(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string load_error_page(std::string_view page_template, std::string_view style_tokens, LoadFailure failure,
                            const url::Url& failing, const url::Origin& platform_origin)
{
    std::string host = failing.host() ? failing.host()->serialize() : failing.href();
    if (failing.port())
        host += ":" + std::to_string(*failing.port());
    bool closes_style = style_tokens.find("</") != std::string_view::npos;
    const std::array<std::pair<std::string_view, std::string>, 5> values = {{
        {"{{tokens}}", closes_style ? std::string() : std::string(style_tokens)},
        {"{{message}}", escape_html(load_failure_message(failure))},
        {"{{host}}", escape_html(host)},
        {"{{retry}}", escape_html(failing.href())},
        {"{{settings}}", escape_html(platform_origin.serialize() + std::string(navigation::SERVER_SETTINGS_ROUTE))},
    }};
    // One pass over the template, so that a value is never read as a placeholder.
    std::string page;
    std::size_t at = 0;
    while (at < page_template.size()) {
        std::size_t next = page_template.find("{{", at);
        if (next == std::string_view::npos) {
            page += page_template.substr(at);
            break;
        }
        page += page_template.substr(at, next - at);
        bool replaced = false;
        for (const auto& [placeholder, value] : values) {
            if (page_template.substr(next).starts_with(placeholder)) {
                page += value;
                at = next + placeholder.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            page += "{{";
            at = next + 2;
        }
    }
    return page;
}

}  // namespace ruvo::page
