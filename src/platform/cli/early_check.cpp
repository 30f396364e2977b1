#include "cli/early_check.h"

#include <dlfcn.h>
#include <gio/gio.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>

#include "app/app_state.h"
#include "cli/library_function.h"
#include "config/identity.h"
#include "probe/probe_address.h"
#include "settings/settings_file.h"

namespace ruvo::cli {

namespace {

// GIO is loaded only on this path, the way the window module will load it:
// help, version and the diagnostics start without GLib.
struct Gio {
    decltype(&g_bus_get_sync) bus_get_sync;
    decltype(&g_dbus_connection_call_sync) call_sync;
    decltype(&g_variant_new) variant_new;
    decltype(&g_variant_get) variant_get;
    decltype(&g_variant_unref) variant_unref;
    decltype(&g_variant_type_checked_) variant_type;
    decltype(&g_object_unref) object_unref;
};

std::optional<Gio> load_gio()
{
    // Never closed: the window module uses the same library.
    void* library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return std::nullopt;
    Gio gio{};
    auto find = [library](auto& function, const char* name) {
        function = library_function<std::remove_reference_t<decltype(function)>>(library, name);
        return function != nullptr;
    };
    bool complete = find(gio.bus_get_sync, "g_bus_get_sync") && find(gio.call_sync, "g_dbus_connection_call_sync")
                    && find(gio.variant_new, "g_variant_new") && find(gio.variant_get, "g_variant_get")
                    && find(gio.variant_unref, "g_variant_unref")
                    && find(gio.variant_type, "g_variant_type_checked_") && find(gio.object_unref, "g_object_unref");
    return complete ? std::optional(gio) : std::nullopt;
}

bool another_instance_runs(const Gio& gio, GDBusConnection* bus)
{
    GVariant* reply = gio.call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "NameHasOwner",
                                    gio.variant_new("(s)", std::string(config::APPLICATION_ID).c_str()),
                                    gio.variant_type("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply == nullptr)
        return false;
    gboolean owned = FALSE;
    gio.variant_get(reply, "(b)", &owned);
    gio.variant_unref(reply);
    return owned != FALSE;
}

}  // namespace

SessionBus start_early_check(commands::EarlyProbe& early)
{
    auto directory = app::resolve_configuration_directory(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (!directory)
        return {};
    auto server = commands::early_check_server(settings::load_settings(*directory));
    if (!server)
        return {};
    // Without GIO the window module cannot load either: nothing to start.
    auto gio = load_gio();
    if (!gio)
        return {};
    // Without a session bus the application runs alone: nothing to ask.
    GDBusConnection* connection = gio->bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    SessionBus bus;
    if (connection != nullptr) {
        bus = SessionBus(connection, gio->object_unref);
        if (another_instance_runs(*gio, connection))
            return bus;
    }
    early.start(*server, probe::ACTIVE_CHECK_TIMEOUT_SECONDS, probe::probe_address);
    return bus;
}

}  // namespace ruvo::cli
