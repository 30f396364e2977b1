#include "gtk/download_handler.h"

#include <glib.h>

#include <filesystem>
#include <string>

#include "downloads/download_names.h"
#include "gtk/gobject_ptr.h"
#include "gtk/page_notice.h"

namespace ruvo::gtk {

namespace {

constexpr const char* FAILED_KEY = "ruvo-download-failed";
constexpr const char* ADDRESS_KEY = "ruvo-download-address";

std::string address_of(WebKitDownload* download)
{
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    return uri != nullptr ? uri : "";
}

std::filesystem::path download_folder()
{
    return downloads::downloads_folder(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD), g_getenv("HOME"),
                                       g_get_tmp_dir());
}

gboolean on_decide_destination(WebKitDownload* download, const char*, gpointer data)
{
    auto& registry = *static_cast<app::DownloadRegistry*>(data);
    std::string address = address_of(download);
    auto parsed = url::Url::parse(address);
    std::string name = parsed ? downloads::file_name_from_url(*parsed) : std::string(downloads::FALLBACK_FILE_NAME);
    WebKitWebView* view = webkit_download_get_web_view(download);

    // The name is claimed first: WebKit deletes an existing file at a
    // destination it may not overwrite, so it must only ever meet our own.
    auto destination = downloads::claim_free_path(download_folder(), name);
    if (!destination) {
        show_page_notice(view, page::NoticeKind::Error, downloads::failure_notice(name));
        webkit_download_cancel(download);
        return TRUE;
    }
    std::string shown = downloads::display_name(*destination);
    g_object_set_data_full(G_OBJECT(download), ADDRESS_KEY, g_strdup(destination->c_str()), g_free);
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, destination->c_str());
    registry.remember(address, shown);
    show_page_notice(view, page::NoticeKind::Info, downloads::requested_notice(shown));
    return TRUE;
}

void on_failed(WebKitDownload* download, GError*, gpointer)
{
    g_object_set_data(G_OBJECT(download), FAILED_KEY, GINT_TO_POINTER(1));
}

void on_finished(WebKitDownload* download, gpointer data)
{
    auto& registry = *static_cast<app::DownloadRegistry*>(data);
    bool failed = g_object_get_data(G_OBJECT(download), FAILED_KEY) != nullptr;
    std::string shown = registry.take(address_of(download)).value_or(std::string(downloads::FALLBACK_DISPLAY_NAME));
    if (failed) {
        // Our empty placeholder must not stay behind when nothing was written.
        if (const auto* path = static_cast<const char*>(g_object_get_data(G_OBJECT(download), ADDRESS_KEY))) {
            std::error_code ignored;
            if (std::filesystem::is_regular_file(path, ignored) && std::filesystem::file_size(path, ignored) == 0)
                std::filesystem::remove(path, ignored);
        }
    }
    show_page_notice(webkit_download_get_web_view(download), failed ? page::NoticeKind::Error : page::NoticeKind::Success,
                     failed ? downloads::failure_notice(shown) : downloads::success_notice(shown));
}

void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer data)
{
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), data);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), data);
}

}  // namespace

void attach_download_handler(WebKitNetworkSession* session, app::DownloadRegistry& registry)
{
    g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), &registry);
}

}  // namespace ruvo::gtk
