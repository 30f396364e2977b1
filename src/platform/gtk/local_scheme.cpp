#include "gtk/local_scheme.h"

#include <libsoup/soup.h>

#include <array>
#include <string>
#include <string_view>

#include "app/local_pages.h"
#include "url/url.h"
#include "gtk/gobject_ptr.h"

namespace ruvo::gtk {

namespace {

constexpr const char* CONTENT_SECURITY_POLICY =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; script-src 'self' 'unsafe-inline'";
constexpr std::string_view RESOURCE_ROOT = "/org/tavi/ruvo/desktop/ui";

struct ContentType {
    std::string_view extension;
    const char* type;
};

constexpr std::array<ContentType, 5> CONTENT_TYPES = {{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".css", "text/css"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
}};

const char* content_type_of(std::string_view path)
{
    for (const ContentType& entry : CONTENT_TYPES) {
        if (path.ends_with(entry.extension))
            return entry.type;
    }
    return "application/octet-stream";
}

void respond(WebKitURISchemeRequest* request, GBytes* body, unsigned status, const char* reason, const char* type)
{
    gsize size = g_bytes_get_size(body);
    // The stream keeps its own reference on the bytes.
    auto stream = adopt(g_memory_input_stream_new_from_bytes(body));
    auto response = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_status(response.get(), status, reason);
    webkit_uri_scheme_response_set_content_type(response.get(), type);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // The headers replace what set_content_type said, so the type goes in them too.
    soup_message_headers_append(headers, "Content-Type", type);
    soup_message_headers_append(headers, "Content-Security-Policy", CONTENT_SECURITY_POLICY);
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    // The response takes ownership of the headers.
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve(WebKitURISchemeRequest* request, gpointer)
{
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    GBytesPtr body;
    std::string_view requested = path != nullptr ? path : "";
    auto parsed = url::Url::parse(uri != nullptr ? uri : "");
    bool our_host = parsed && parsed->host() && parsed->host()->serialize() == app::LOCAL_HOST;
    if (our_host && requested.starts_with("/") && requested.find("..") == std::string_view::npos) {
        std::string resource = std::string(RESOURCE_ROOT) + std::string(requested);
        body.reset(g_resources_lookup_data(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
    }
    if (body) {
        respond(request, body.get(), 200, "OK", content_type_of(requested));
        return;
    }
    GBytesPtr empty(g_bytes_new_static("", 0));
    respond(request, empty.get(), 404, "Not Found", "text/plain");
}

}  // namespace

void register_local_scheme(WebKitWebContext* context)
{
    std::string scheme(app::LOCAL_SCHEME);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, nullptr, nullptr);
    // Remote pages may not load anything of ours.
    webkit_security_manager_register_uri_scheme_as_local(webkit_web_context_get_security_manager(context),
                                                         scheme.c_str());
}

}  // namespace ruvo::gtk
