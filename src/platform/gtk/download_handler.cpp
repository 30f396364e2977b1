#include "gtk/download_handler.h"

#include <glib.h>

#include <string>

#include "downloads/download_names.h"
#include "gtk/page_notice.h"

namespace ruvo::gtk {

namespace {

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

}  // namespace

DownloadHandler::DownloadHandler(WebKitNetworkSession* session, app::DownloadRegistry& registry)
    : m_registry(registry)
    , m_session(retain(session))
    , m_started(session, g_signal_connect(session, "download-started", G_CALLBACK(on_started), this))
{
}

DownloadHandler::~DownloadHandler()
{
    for (const auto& [object, download] : m_downloads)
        m_registry.finish(download.id);
}

DownloadHandler::Download* DownloadHandler::find(WebKitDownload* download)
{
    auto it = m_downloads.find(download);
    return it != m_downloads.end() ? &it->second : nullptr;
}

void DownloadHandler::on_started(WebKitNetworkSession*, WebKitDownload* download, gpointer self)
{
    auto& handler = *static_cast<DownloadHandler*>(self);
    auto [it, added] = handler.m_downloads.try_emplace(download, download, handler.m_registry.add());
    if (!added)
        return;
    auto& connections = it->second.connections;
    connections.emplace_back(download, g_signal_connect(download, "decide-destination",
                                                        G_CALLBACK(on_decide_destination), self));
    connections.emplace_back(download, g_signal_connect(download, "failed", G_CALLBACK(on_failed), self));
    connections.emplace_back(download, g_signal_connect(download, "finished", G_CALLBACK(on_finished), self));
}

gboolean DownloadHandler::on_decide_destination(WebKitDownload* download, const char*, gpointer self)
{
    auto& handler = *static_cast<DownloadHandler*>(self);
    Download* tracked = handler.find(download);
    if (tracked == nullptr)
        return FALSE;
    auto parsed = url::Url::parse(address_of(download));
    std::string name = parsed ? downloads::file_name_from_url(*parsed) : std::string(downloads::FALLBACK_FILE_NAME);

    // The name is claimed first: WebKit deletes an existing file at a
    // destination it may not overwrite, so it must only ever meet our own.
    auto destination = downloads::claim_free_path(download_folder(), name);
    if (!destination) {
        // Its one notice, the failure, comes when the cancelled download finishes.
        handler.m_registry.name(tracked->id, name);
        webkit_download_cancel(download);
        return TRUE;
    }
    tracked->claimed = *destination;
    std::string shown = downloads::display_name(*destination);
    handler.m_registry.name(tracked->id, shown);
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, destination->c_str());
    show_page_notice(webkit_download_get_web_view(download), page::NoticeKind::Info,
                     downloads::requested_notice(shown));
    return TRUE;
}

void DownloadHandler::on_failed(WebKitDownload* download, GError*, gpointer self)
{
    if (Download* tracked = static_cast<DownloadHandler*>(self)->find(download))
        tracked->failed = true;
}

void DownloadHandler::on_finished(WebKitDownload* download, gpointer self)
{
    auto& handler = *static_cast<DownloadHandler*>(self);
    Download* tracked = handler.find(download);
    if (tracked == nullptr)
        return;
    std::string shown = handler.m_registry.finish(tracked->id);
    if (tracked->failed && !tracked->claimed.empty()) {
        // Our empty placeholder must not stay behind when nothing was written.
        std::error_code ignored;
        if (std::filesystem::is_regular_file(tracked->claimed, ignored)
            && std::filesystem::file_size(tracked->claimed, ignored) == 0)
            std::filesystem::remove(tracked->claimed, ignored);
    }
    show_page_notice(webkit_download_get_web_view(download),
                     tracked->failed ? page::NoticeKind::Error : page::NoticeKind::Success,
                     tracked->failed ? downloads::failure_notice(shown) : downloads::success_notice(shown));
    // Disconnects from it and drops our reference: WebKit holds its own while it emits.
    handler.m_downloads.erase(download);
}

}  // namespace ruvo::gtk
