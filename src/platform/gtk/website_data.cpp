#include "gtk/website_data.h"

#include <glib/gstdio.h>

#include <filesystem>

#include "config/identity.h"

namespace ruvo::gtk {

namespace {

constexpr const char* COOKIES_FILE_NAME = "cookies.sqlite";

// A folder of the user's alone, tightened when it already exists.
std::string private_folder(const char* base)
{
    std::string folder = (std::filesystem::path(base) / std::string(config::APPLICATION_ID)).string();
    g_mkdir_with_parents(folder.c_str(), 0700);
    g_chmod(folder.c_str(), 0700);
    return folder;
}

bool falls_under(const std::string& host, const std::string& record_name)
{
    return host == record_name
        || (host.size() > record_name.size() && host.ends_with(record_name)
            && host[host.size() - record_name.size() - 1] == '.');
}

struct Forgetting {
    GObjectPtr<WebKitWebsiteDataManager> manager;
    std::string host;
    std::vector<std::string> kept_hosts;
};

void on_fetched(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Forgetting> forgetting(static_cast<Forgetting*>(data));
    GList* records = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
    GList* chosen = nullptr;
    for (GList* item = records; item != nullptr; item = item->next) {
        auto* record = static_cast<WebKitWebsiteData*>(item->data);
        const char* name = webkit_website_data_get_name(record);
        if (name == nullptr || !falls_under(forgetting->host, name))
            continue;
        bool shared = false;
        for (const std::string& kept : forgetting->kept_hosts)
            shared = shared || falls_under(kept, name);
        if (!shared)
            chosen = g_list_prepend(chosen, record);
    }
    if (chosen != nullptr)
        webkit_website_data_manager_remove(forgetting->manager.get(), WEBKIT_WEBSITE_DATA_ALL, chosen, nullptr,
                                           nullptr, nullptr);
    g_list_free(chosen);
    g_list_free_full(records, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
}

}  // namespace

GObjectPtr<WebKitNetworkSession> create_persistent_session()
{
    std::string data = private_folder(g_get_user_data_dir());
    std::string cache = private_folder(g_get_user_cache_dir());
    auto session = adopt(webkit_network_session_new(data.c_str(), cache.c_str()));
    std::string cookies = (std::filesystem::path(data) / COOKIES_FILE_NAME).string();
    webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(session.get()),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return session;
}

void forget_website_data(WebKitNetworkSession* session, const std::string& host, std::vector<std::string> kept_hosts)
{
    WebKitWebsiteDataManager* manager = webkit_network_session_get_website_data_manager(session);
    auto* forgetting = new Forgetting{retain(manager), host, std::move(kept_hosts)};
    webkit_website_data_manager_fetch(manager, WEBKIT_WEBSITE_DATA_ALL, nullptr, on_fetched, forgetting);
}

}  // namespace ruvo::gtk
