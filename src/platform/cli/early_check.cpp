#include "cli/early_check.h"

#include <cstdlib>
#include <string>

#include "app/app_state.h"
#include "config/identity.h"
#include "probe/probe_address.h"
#include "settings/settings_file.h"

namespace ruvo::cli {

namespace {

bool another_instance_runs(GDBusConnection* bus)
{
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", std::string(config::APPLICATION_ID).c_str()), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply == nullptr)
        return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
}

}  // namespace

SessionBus start_early_check(commands::EarlyProbe& early)
{
    auto directory = app::resolve_configuration_directory(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (!directory)
        return nullptr;
    auto server = commands::early_check_server(settings::load_settings(*directory));
    if (!server)
        return nullptr;
    // Without a session bus the application runs alone: nothing to ask.
    SessionBus bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (bus && another_instance_runs(bus.get()))
        return bus;
    early.start(*server, probe::ACTIVE_CHECK_TIMEOUT_SECONDS, probe::probe_address);
    return bus;
}

}  // namespace ruvo::cli
