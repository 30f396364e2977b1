// The smallest WebKitGTK program that shows the launcher page: one window, one
// web view, the "ruvo" scheme answering from the compiled-in resources. No
// single instance, no settings, no bridge. The start-up benchmark compares the
// application against it.
//
//     ruvo_floor                 the launcher page, ruvo://app/index.html
//     ruvo_floor --url ADDRESS   that page instead (e.g. https://tavi.test:PORT/ruvo/)

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* SCHEME = "ruvo";
constexpr const char* HOST = "app";
constexpr const char* START_PAGE = "ruvo://app/index.html";
constexpr std::string_view RESOURCE_ROOT = "/org/tavi/ruvo/desktop/ui";

const char* content_type_of(std::string_view path)
{
    if (path.ends_with(".html"))
        return "text/html";
    if (path.ends_with(".js"))
        return "text/javascript";
    if (path.ends_with(".css"))
        return "text/css";
    if (path.ends_with(".png"))
        return "image/png";
    if (path.ends_with(".svg"))
        return "image/svg+xml";
    return "application/octet-stream";
}

void finish(WebKitURISchemeRequest* request, GBytes* body, const char* type)
{
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    webkit_uri_scheme_response_set_content_type(response, type);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void serve(WebKitURISchemeRequest* request, gpointer)
{
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::string_view requested = path != nullptr ? path : "";
    GBytes* body = nullptr;
    // The URI is "ruvo://app/…": the host follows the scheme and its "://".
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::string_view address = uri != nullptr ? uri : "";
    std::string expected_prefix = std::string(SCHEME) + "://" + HOST + "/";
    if (address.starts_with(expected_prefix) && requested.starts_with("/") &&
        requested.find("..") == std::string_view::npos) {
        std::string resource = std::string(RESOURCE_ROOT) + std::string(requested);
        body = g_resources_lookup_data(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    }
    if (body == nullptr) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    finish(request, body, content_type_of(requested));
    g_bytes_unref(body);
}

void on_activate(GtkApplication* application, gpointer data)
{
    const auto* start_page = static_cast<const std::string*>(data);
    webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), SCHEME, serve, nullptr, nullptr);

    GtkWidget* window = gtk_application_window_new(application);
    gtk_window_set_title(GTK_WINDOW(window), "Ruvo");
    gtk_window_set_default_size(GTK_WINDOW(window), 980, 680);
    GtkWidget* view = webkit_web_view_new();
    gtk_window_set_child(GTK_WINDOW(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), start_page->c_str());
    gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv)
{
    // "--url ADDRESS" or "--url=ADDRESS" is ours; the other arguments go to GApplication.
    std::string start_page = START_PAGE;
    std::vector<char*> remaining;
    for (int i = 0; i < argc; ++i) {
        constexpr std::string_view OPTION = "--url";
        std::string_view argument = argv[i];
        if (i > 0 && argument == OPTION) {
            if (i + 1 >= argc) {
                std::fputs("ruvo_floor: --url needs an address\n", stderr);
                return 2;
            }
            start_page = argv[++i];
        } else if (i > 0 && argument.starts_with("--url=")) {
            start_page = std::string(argument.substr(OPTION.size() + 1));
        } else {
            remaining.push_back(argv[i]);
        }
    }
    remaining.push_back(nullptr);

    GtkApplication* application = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
    g_signal_connect(application, "activate", G_CALLBACK(on_activate), &start_page);
    int count = static_cast<int>(remaining.size() - 1);
    int status = g_application_run(G_APPLICATION(application), count, remaining.data());
    g_object_unref(application);
    return status;
}
