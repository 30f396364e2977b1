#pragma once

#include <webkit/webkit.h>

#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "gtk/gobject_ptr.h"

namespace ruvo::gtk {

// One signal handler, disconnected when this goes. The instance must outlive it.
class SignalConnection {
public:
    SignalConnection(gpointer instance, gulong id)
        : m_instance(instance)
        , m_id(id)
    {
    }
    ~SignalConnection()
    {
        if (m_id != 0 && g_signal_handler_is_connected(m_instance, m_id))
            g_signal_handler_disconnect(m_instance, m_id);
    }
    SignalConnection(SignalConnection&& other) noexcept
        : m_instance(other.m_instance)
        , m_id(std::exchange(other.m_id, 0))
    {
    }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    SignalConnection& operator=(SignalConnection&&) = delete;

private:
    gpointer m_instance;
    gulong m_id;
};

// Saves every download of one network session's pages into the user's
// download folder under a name that replaces nothing, with notices in the
// page. The session outlives the application's state: every handler is
// disconnected when this goes, so none can reach the registry after it.
class DownloadHandler {
public:
    DownloadHandler(WebKitNetworkSession* session, app::DownloadRegistry& registry);
    ~DownloadHandler();
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;

private:
    struct Download {
        Download(WebKitDownload* download, app::DownloadRegistry::Id registry_id)
            : object(retain(download))
            , id(registry_id)
        {
        }

        // Held until it finishes, so that its handlers can always be disconnected.
        GObjectPtr<WebKitDownload> object;
        app::DownloadRegistry::Id id;
        std::filesystem::path claimed;
        bool failed = false;
        std::vector<SignalConnection> connections;
    };

    static void on_started(WebKitNetworkSession* session, WebKitDownload* download, gpointer self);
    static gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer self);
    static void on_failed(WebKitDownload* download, GError* error, gpointer self);
    static void on_finished(WebKitDownload* download, gpointer self);
    Download* find(WebKitDownload* download);

    app::DownloadRegistry& m_registry;
    GObjectPtr<WebKitNetworkSession> m_session;
    SignalConnection m_started;
    std::map<WebKitDownload*, Download> m_downloads;
};

}  // namespace ruvo::gtk
