#include "gtk/application.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/lifecycle.h"
#include "app/local_pages.h"
#include "commands/command_handler.h"
#include "commands/early_probe.h"
#include "commands/shell_queries.h"
#include "probe/probe_address.h"
#include "update/banner.h"
#include "update/update_service.h"
#include "config/updater.h"
#include "config/identity.h"
#include "gtk/app_menu.h"
#include "gtk/attention_notifier.h"
#include "gtk/bridge.h"
#include "gtk/external_opener.h"
#include "gtk/download_handler.h"
#include "gtk/media_permissions.h"
#include "gtk/platform_web_view.h"
#include "gtk/rendering_choice.h"
#include "gtk/gobject_ptr.h"
#include "gtk/gtk_window_shell.h"
#include "gtk/local_scheme.h"
#include "gtk/website_data.h"
#include "menu/menu.h"
#include "menu/zoom.h"
#include "module/module.h"
#include "navigation/deep_link_route.h"
#include "platform_window/platform_windows.h"
#include "settings/settings_file.h"
#include "url/url.h"

namespace ruvo::gtk {

namespace {

constexpr const char* ICON_RESOURCE_PATH = "/org/tavi/ruvo/desktop/icons";
constexpr const char* AUTOMATION_FLAG = "--automation";
constexpr const char* WEBRTC_PROBE_WORLD = "ruvo-engine-probe";
constexpr guint PREPARED_VIEW_SECONDS = 60;
// How long the launcher page gives way to an automatic opening at most.
constexpr guint LAUNCHER_WAIT_MS = 500;

std::uint64_t unix_seconds()
{
    gint64 now = g_get_real_time();
    return now > 0 ? static_cast<std::uint64_t>(now / G_USEC_PER_SEC) : 0;
}

// No exception may cross a GLib callback: text that is not UTF-8 is replaced, not thrown.
template <typename Json>
std::string json_text(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Runs blocking work on a thread of its own; what it returns runs on the main loop.
void run_then_continue(std::function<std::function<void()>()> work)
{
    struct Job {
        std::function<std::function<void()>()> work;
        std::function<void()> then;
    };
    auto* job = new Job{std::move(work), {}};
    std::thread([job] {
        job->then = job->work();
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* finished = static_cast<Job*>(data);
                if (finished->then)
                    finished->then();
                return G_SOURCE_REMOVE;
            },
            job, [](gpointer data) { delete static_cast<Job*>(data); });
    }).detach();
}

// A command's blocking work (a probe); the answer goes back to the caller from the main loop.
void run_in_background(std::function<commands::Answer()> work, commands::Reply reply)
{
    run_then_continue([work = std::move(work), reply = std::move(reply)]() -> std::function<void()> {
        auto answer = std::make_shared<commands::Answer>(work());
        return [reply, answer] { reply(std::move(*answer)); };
    });
}

// French spell checking, when the system has a French dictionary.
void enable_french_spell_checking(WebKitWebContext* context)
{
    for (const char* dictionary : {"/usr/share/hunspell/fr_FR.dic", "/usr/share/hunspell/fr.dic",
                                   "/usr/share/myspell/fr_FR.dic", "/usr/share/myspell/dicts/fr_FR.dic"}) {
        if (g_file_test(dictionary, G_FILE_TEST_EXISTS)) {
            const char* const languages[] = {"fr_FR", nullptr};
            webkit_web_context_set_spell_checking_languages(context, languages);
            webkit_web_context_set_spell_checking_enabled(context, TRUE);
            return;
        }
    }
}

class Application {
public:
    Application(GtkApplication* application, bool automation, commands::EarlyProbe& early_probe)
        : m_application(application)
        , m_automation(automation)
        , m_early_probe(early_probe)
    {
    }

    ~Application() { g_cancellable_cancel(m_cancellable.get()); }
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    void on_startup();
    void get_ready();
    int on_command_line(GApplicationCommandLine* command_line);

private:
    bool set_up(const std::vector<std::string>& launch_links);
    WebKitWebView* make_web_view(const shell::WindowSpec& spec);
    WebKitWebView* make_launcher_view();
    void on_window_created(const shell::WindowSpec& spec, GtkWindow* window, WebKitWebView* web_view);
    void handle_bridge_call(WebKitWebView* web_view, commands::BridgeRequest request, BridgeReply reply);
    [[nodiscard]] commands::WindowFacts window_facts(const std::string& label) const;
    [[nodiscard]] std::string label_of(WebKitWebView* web_view) const;
    void enable_automation(WebKitWebContext* context);
    void probe_engine(WebKitWebView* web_view);
    void schedule_popup(const url::Url& address, const url::Origin& origin);
    void close_unshown_window(WebKitWebView* view);
    bool prepare_platform_view();
    void load_waiting_launcher();
    void load_launcher();
    bool open_if_answered();
    void on_early_answer();
    void install_menu();
    void set_up_updates();
    void show_update_banner(const update::Notice& notice);
    void restart(const std::filesystem::path& program);
    void run_standard_item(menu::StandardItem item);
    void show_about();
    void bring_platform_forward();
    [[nodiscard]] GtkWindow* active_window() const;
    [[nodiscard]] WebKitWebView* active_web_view() const;

    static gboolean on_settings_close_request(GtkWindow*, gpointer self);
    static gboolean on_settings_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                              gpointer self);

    GtkApplication* m_application;
    bool m_automation;
    bool m_started = false;
    bool m_ready = false;
    std::unique_ptr<app::AppState> m_state;
    std::unique_ptr<GtkWindowShell> m_shell;
    std::unique_ptr<app::Lifecycle> m_lifecycle;
    std::unique_ptr<platform_window::PlatformWindows> m_platform;
    std::unique_ptr<commands::CommandHandler> m_commands;
    GObjectPtr<WebKitUserContentManager> m_bridge_content;
    GObjectPtr<WebKitNetworkSession> m_session;
    // The launcher page, loading since start-up, until its window takes it.
    GObjectPtr<WebKitWebView> m_early_launcher;
    bool m_launcher_waits = false;
    // After an automatic opening, the hidden launcher page loads once the
    // platform page has: two web processes starting together on a small
    // machine delay the page the user waits for.
    bool m_launcher_behind_platform = false;
    // A platform web view made ready for the automatic opening, and its server's origin.
    GObjectPtr<WebKitWebView> m_prepared;
    // Held by the program, which may have started it before this module loaded.
    commands::EarlyProbe& m_early_probe;
    GObjectPtr<WebKitWebView> m_handed_over;
    url::Origin m_prepared_origin = url::Origin::opaque();
    std::optional<url::Url> m_early_server;
    // Cancels, when the application goes, every asynchronous call whose answer would reach it.
    GObjectPtr<GCancellable> m_cancellable = adopt(g_cancellable_new());
    MediaPermissions m_media;
    std::map<WebKitNetworkSession*, DownloadHandler> m_download_sessions;
    PlatformServices m_services;
    menu::MenuEnvironment m_menu;
    update::Pending m_pending;
    std::unique_ptr<update::UpdateService> m_updates;
    // The first launch's command line, for the restart after an update.
    std::vector<std::string> m_launch_arguments;
    std::unique_ptr<AttentionNotifier> m_attention;
    // Until the engine has been asked, meetings are assumed not to work in it.
    navigation::EngineCapabilities m_engine{.webrtc = false};
    bool m_engine_probed = false;
};

std::vector<std::string> arguments_of(GApplicationCommandLine* command_line)
{
    int argc = 0;
    gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
    std::vector<std::string> arguments(argv, argv + argc);
    g_strfreev(argv);
    return arguments;
}

// Only the first instance gets here; it may have got ready already, before
// registering (see ruvo_run_application).
void Application::on_startup()
{
    if (!m_ready)
        get_ready();
}

// The launcher page always comes first, so its web process is started now,
// while the program registers, reads its settings and builds the window
// around it.
void Application::get_ready()
{
    m_ready = true;
    WebKitWebContext* context = webkit_web_context_get_default();
    register_local_scheme(context);
    m_session = create_persistent_session();
    if (m_automation)
        enable_automation(context);
    if (auto directory = app::resolve_configuration_directory(g_getenv("XDG_CONFIG_HOME"), g_get_home_dir()))
        m_state = std::make_unique<app::AppState>(*directory, settings::load_settings(*directory));
    m_services.automation = m_automation;
    bool opening_may_follow = m_state && prepare_platform_view();

    WebKitWebView* view = make_launcher_view();
    m_early_launcher = retain(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
    g_object_unref(view);
    if (!opening_may_follow) {
        webkit_web_view_load_uri(view, std::string(app::LAUNCHER_URL).c_str());
        return;
    }
    // The platform may open as soon as the check answers: its web process
    // starts alone, and the launcher page follows the answer, or a short
    // while if the answer is slow to come.
    m_launcher_waits = true;
    g_timeout_add(LAUNCHER_WAIT_MS, [](gpointer self) -> gboolean {
        static_cast<Application*>(self)->load_waiting_launcher();
        return G_SOURCE_REMOVE;
    }, this);
}

void Application::load_waiting_launcher()
{
    if (!m_launcher_behind_platform)
        load_launcher();
}

void Application::load_launcher()
{
    if (!m_launcher_waits)
        return;
    m_launcher_waits = false;
    WebKitWebView* view = m_early_launcher ? m_early_launcher.get() : m_shell->web_view(shell::SETTINGS_LABEL);
    if (view != nullptr)
        webkit_web_view_load_uri(view, std::string(app::LAUNCHER_URL).c_str());
}

int Application::on_command_line(GApplicationCommandLine* command_line)
{
    std::vector<std::string> arguments = arguments_of(command_line);
    if (m_started) {
        m_lifecycle->on_second_instance(arguments);
        return 0;
    }
    m_started = true;
    m_launch_arguments = arguments;
    if (!set_up(app::deep_link_arguments(arguments))) {
        g_application_command_line_printerr(command_line, "%s : %s\n", std::string(config::FATAL_RUN_MESSAGE).c_str(),
                                            "réglages ou fenêtre indisponibles");
        return 1;
    }
    return 0;
}

bool Application::set_up(const std::vector<std::string>& launch_links)
{
    if (!m_state)
        return false;

    WebKitWebContext* context = webkit_web_context_get_default();
    gtk_icon_theme_add_resource_path(gtk_icon_theme_get_for_display(gdk_display_get_default()), ICON_RESOURCE_PATH);
    gtk_window_set_default_icon_name(std::string(config::APPLICATION_ID).c_str());

    m_shell = std::make_unique<GtkWindowShell>(
        m_application, [this](const shell::WindowSpec& spec) { return make_web_view(spec); },
        [this](const shell::WindowSpec& spec, GtkWindow* window, WebKitWebView* view) {
            on_window_created(spec, window, view);
        });
    m_platform = std::make_unique<platform_window::PlatformWindows>(
        *m_shell, m_state->settings, [this](bool drawer) { m_lifecycle->show_settings_window(drawer); }, unix_seconds);
    m_lifecycle = std::make_unique<app::Lifecycle>(
        *m_shell, app::LifecycleHooks{
                      .route_from_link = navigation::route_from_link,
                      .open_platform_window = [this](std::string_view route) {
                          return m_platform->open_platform_window(route);
                      },
                      .install_pending_update = [this] { m_updates->install_pending_update(); },
                  });
    m_services = PlatformServices{
        .show_settings_window = [this](bool drawer) { m_lifecycle->show_settings_window(drawer); },
        .install_pending_update = [this] { m_updates->install_pending_update(); },
        .open_popup = [this](const url::Url& address, const url::Origin& origin) { schedule_popup(address, origin); },
        .capabilities = [this] { return m_engine; },
        .nothing_to_show = [this](WebKitWebView* view) { close_unshown_window(view); },
        .zoom = [this](menu::ZoomMode mode, double step) { menu::change_zoom(m_state->settings, *m_shell, mode, step); },
        .media = &m_media,
        .automation = m_automation,
    };
    m_commands = std::make_unique<commands::CommandHandler>(commands::CommandEnvironment{
        .settings = m_state->settings,
        .platform_open = [this] { return m_lifecycle->platform_is_open(); },
        .open_platform = [this](const std::optional<std::string>& target) { return m_platform->open_platform(target); },
        .open_platform_window = [this](std::string_view route) { return m_platform->open_platform_window(route); },
        .probe = [this](const url::Url& server, int timeout_seconds) {
            if (auto early = m_early_probe.take(server, timeout_seconds))
                return *early;
            return probe::probe_address(server, timeout_seconds);
        },
        .run_in_background = run_in_background,
        .now = unix_seconds,
        .forget_website_data =
            [this](const std::string& host, std::vector<std::string> kept_hosts) {
                forget_website_data(m_session.get(), host, std::move(kept_hosts));
            },
    });
    enable_french_spell_checking(context);
    m_attention = std::make_unique<AttentionNotifier>(G_APPLICATION(m_application));
    set_up_updates();
    install_menu();

    // Only a launch that is set up listens for the check's answer (a launch
    // handed over to a running instance has nothing to open). It comes back
    // to the main loop, where the application lives as long as the loop runs.
    if (m_early_server) {
        m_early_probe.when_answered([this] {
            g_idle_add(
                [](gpointer self) -> gboolean {
                    static_cast<Application*>(self)->on_early_answer();
                    return G_SOURCE_REMOVE;
                },
                this);
        });
    }
    // The check may have answered already: the platform then opens first and
    // the launcher's window waits hidden behind it. Links open their own pages.
    bool opened = launch_links.empty() && open_if_answered();
    shell::WindowSpec settings_window{
        .label = std::string(shell::SETTINGS_LABEL),
        // Left empty while the launcher page waits for the early check.
        .url = m_launcher_waits ? std::string() : std::string(app::LAUNCHER_URL),
        .title = std::string(module::MODULE_NAME),
        .size = {980, 680},
        .minimum_size = {420, 560},
        .shown = !opened,
        .content = shell::WindowContent::LocalPage,
    };
    if (!m_shell->create_window(settings_window))
        return false;

    if (!launch_links.empty()) {
        load_waiting_launcher();
        m_lifecycle->open_deep_links(launch_links);
    }

    // The silent update check waits until the launcher has settled.
    g_timeout_add_seconds(
        update::STARTUP_UPDATE_DELAY_SECONDS,
        [](gpointer self) -> gboolean {
            static_cast<Application*>(self)->m_updates->check_for_updates(update::CheckMode::Silent);
            return G_SOURCE_REMOVE;
        },
        this);
    return true;
}

WebKitWebView* Application::make_web_view(const shell::WindowSpec& spec)
{
    if (spec.content == shell::WindowContent::LocalPage) {
        if (m_early_launcher) {
            m_handed_over = std::move(m_early_launcher);
            return m_handed_over.get();
        }
        return make_launcher_view();
    }
    // The platform window takes the web view made ready at start when it is for the same server.
    if (spec.label == shell::PLATFORM_LABEL && m_prepared && spec.platform_origin
        && *spec.platform_origin == m_prepared_origin) {
        m_handed_over = std::move(m_prepared);
        return m_handed_over.get();
    }
    m_prepared.reset();
    return create_platform_web_view(spec, m_services, m_session.get());
}

WebKitWebView* Application::make_launcher_view()
{
    if (!m_bridge_content) {
        m_bridge_content = adopt(create_bridge_content_manager(
            [this](WebKitWebView* view, commands::BridgeRequest request, BridgeReply reply) {
                handle_bridge_call(view, std::move(request), std::move(reply));
            }));
    }
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", m_bridge_content.get(),
                                              "network-session", m_session.get(), "is-controlled-by-automation",
                                              m_automation, nullptr));
    apply_rendering_path(view);
    attach_bridge_web_view(m_bridge_content.get(), view);
    // Connected before anything loads: the first navigation is judged too.
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_settings_decide_policy), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* loaded, WebKitLoadEvent event, gpointer self) {
                         if (event == WEBKIT_LOAD_FINISHED)
                             static_cast<Application*>(self)->probe_engine(loaded);
                     }),
                     this);
    return view;
}

// With automatic opening, the active server is checked and then the
// platform opens: the probe starts now, and the web view and its web process
// are made meanwhile, with nothing remote loaded, so that neither the check
// nor the opening waits for the launcher page to load.
bool Application::prepare_platform_view()
{
    auto server = commands::early_check_server(m_state->settings.snapshot());
    if (!server)
        return false;
    m_early_server = *server;
    if (!m_early_probe.started_for(*server, probe::ACTIVE_CHECK_TIMEOUT_SECONDS))
        m_early_probe.start(*server, probe::ACTIVE_CHECK_TIMEOUT_SECONDS, probe::probe_address);
    m_prepared_origin = server->origin();
    shell::WindowSpec spec{
        .label = std::string(shell::PLATFORM_LABEL),
        .content = shell::WindowContent::RemotePlatform,
        .platform_origin = m_prepared_origin,
    };
    auto* view = create_platform_web_view(spec, m_services, m_session.get());
    m_prepared = retain(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
    g_object_unref(view);
    // The blank page only starts the web process while the check runs. With
    // the answer already in, the opening (if the check succeeded) follows in a
    // few milliseconds, and its page would queue behind the blank one.
    if (!m_early_probe.ready(*server, probe::ACTIVE_CHECK_TIMEOUT_SECONDS))
        webkit_web_view_load_uri(m_prepared.get(), "about:blank");
    // Unused after a while (the check failed, the user stayed): its process goes.
    g_timeout_add_seconds(PREPARED_VIEW_SECONDS, [](gpointer self) -> gboolean {
        static_cast<Application*>(self)->m_prepared.reset();
        return G_SOURCE_REMOVE;
    }, this);
    return true;
}

// The answer stays for the launcher's own check.
bool Application::open_if_answered()
{
    if (!m_early_server)
        return false;
    auto answer = m_early_probe.ready(*m_early_server, probe::ACTIVE_CHECK_TIMEOUT_SECONDS);
    if (!answer || !m_commands->open_after_early_check(*m_early_server, *answer))
        return false;
    WebKitWebView* platform = m_shell->web_view(shell::PLATFORM_LABEL);
    if (platform == nullptr || !m_launcher_waits)
        return true;
    m_launcher_behind_platform = true;
    // Loaded or failed, the page ends with "finished"; showing the launcher's
    // window loads it at once too (see on_window_created).
    g_signal_connect(platform, "load-changed",
                     G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
                         // Not the blank page the view was made ready with.
                         if (event == WEBKIT_LOAD_FINISHED && g_strcmp0(webkit_web_view_get_uri(view), "about:blank") != 0)
                             static_cast<Application*>(self)->load_launcher();
                     }),
                     this);
    return true;
}

void Application::on_early_answer()
{
    (void)open_if_answered();
    load_waiting_launcher();
}

void Application::schedule_popup(const url::Url& address, const url::Origin& origin)
{
    struct Request {
        Application* application;
        url::Url address;
        url::Origin origin;
    };
    // Built from the main loop, after the page's request has been answered.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            auto* request = static_cast<Request*>(data);
            Application* application = request->application;
            application->m_platform->open_popup_window(request->address, request->origin,
                                                       application->m_state->next_popup_number());
            return G_SOURCE_REMOVE;
        },
        new Request{this, address, origin}, [](gpointer data) { delete static_cast<Request*>(data); });
}

// A platform window or pop-up whose first document was refused would stay
// blank: it closes (the platform window's close brings the settings window
// back). Done from the main loop, outside the engine's policy signal.
void Application::close_unshown_window(WebKitWebView* view)
{
    std::string label = label_of(view);
    if (label.empty() || label == shell::SETTINGS_LABEL)
        return;
    struct Request {
        Application* application;
        std::string label;
        GObjectPtr<WebKitWebView> view;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* request = static_cast<Request*>(data);
            GtkWindowShell& shell = *request->application->m_shell;
            // Only if it is still the same window and it still shows nothing.
            if (shell.web_view(request->label) == request->view.get() && !has_committed_document(request->view.get()))
                (void)shell.close(request->label);
            return G_SOURCE_REMOVE;
        },
        new Request{this, std::move(label), retain(view)}, [](gpointer data) { delete static_cast<Request*>(data); });
}

void Application::set_up_updates()
{
    m_updates = std::make_unique<update::UpdateService>(update::UpdateEnvironment{
        .settings = m_state->settings,
        .pending = m_pending,
        .target = update::running_target(),
        .public_key = std::string(config::UPDATE_PUBLIC_KEY),
        .run_in_background = run_then_continue,
        .show_banner = [this](const update::Notice& notice) { show_update_banner(notice); },
        .fetch = [](const url::Url& endpoint) { return update::fetch_update_answer(endpoint); },
        .download = [](const url::Url& package, const std::filesystem::path& destination) {
            return update::download_package(package, destination);
        },
        .running_program = [] {
            std::error_code ignored;
            return std::filesystem::read_symlink("/proc/self/exe", ignored);
        },
        .restart = [this](const std::filesystem::path& program) { restart(program); },
    });
}

// In the window the user looks at: the focused one, else the first one shown.
void Application::show_update_banner(const update::Notice& notice)
{
    std::string chosen;
    for (const std::string& label : m_shell->labels()) {
        GtkWindow* window = m_shell->window(label);
        if (window != nullptr && gtk_window_is_active(window)) {
            chosen = label;
            break;
        }
        if (chosen.empty() && window != nullptr && gtk_widget_get_visible(GTK_WIDGET(window)))
            chosen = label;
    }
    if (!chosen.empty())
        m_shell->evaluate_script(chosen, update::banner_script(notice));
}

// The new program starts with the first launch's arguments in this process's
// place. The bus name is given back first: otherwise the new program would
// take itself for a second launch of this one.
void Application::restart(const std::filesystem::path& program)
{
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(m_application))) {
        g_autoptr(GVariant) released = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
            g_variant_new("(s)", std::string(config::APPLICATION_ID).c_str()), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    }
    std::vector<std::string> arguments = m_launch_arguments;
    if (arguments.empty())
        arguments.emplace_back();
    arguments.front() = program.string();
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    show_update_banner(update::install_failure_notice("le redémarrage a échoué"));
}

void Application::install_menu()
{
    m_menu = menu::MenuEnvironment{
        .open_platform_window = [this](std::string_view route) { return m_platform->open_platform_window(route); },
        .show_settings_window = [this](bool drawer) { m_lifecycle->show_settings_window(drawer); },
        .active_server = [this] { return m_state->settings.snapshot().active; },
        .open_external = [](std::string_view address) { open_external(address); },
        .reload_platform = [this] { menu::reload_platform_window(*m_shell); },
        .check_for_updates_interactive = [this] { m_updates->check_for_updates(update::CheckMode::Interactive); },
        .change_zoom = [this](menu::ZoomMode mode, double step) {
            menu::change_zoom(m_state->settings, *m_shell, mode, step);
        },
    };
    install_app_menu(m_application, [this](const menu::MenuItem& item) {
        if (item.standard)
            run_standard_item(*item.standard);
        else
            menu::handle_menu_item(item.id, m_menu);
    });
    // A click on a notification.
    auto show = adopt(g_simple_action_new(AttentionNotifier::SHOW_ACTION, nullptr));
    g_signal_connect(show.get(), "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer self) {
                         static_cast<Application*>(self)->bring_platform_forward();
                     }),
                     this);
    g_action_map_add_action(G_ACTION_MAP(m_application), G_ACTION(show.get()));
}

void Application::bring_platform_forward()
{
    if (GtkWindow* platform = m_shell->window(shell::PLATFORM_LABEL))
        gtk_window_present(platform);
    else
        m_lifecycle->show_settings_window(false);
}

GtkWindow* Application::active_window() const
{
    return gtk_application_get_active_window(m_application);
}

WebKitWebView* Application::active_web_view() const
{
    GtkWindow* window = active_window();
    for (const std::string& label : m_shell->labels()) {
        if (m_shell->window(label) == window)
            return m_shell->web_view(label);
    }
    return nullptr;
}

void Application::run_standard_item(menu::StandardItem item)
{
    using enum menu::StandardItem;
    auto edit = [this](const char* command) {
        if (WebKitWebView* view = active_web_view())
            webkit_web_view_execute_editing_command(view, command);
    };
    GtkWindow* window = active_window();
    switch (item) {
    case About:
        show_about();
        break;
    case Quit:
        g_application_quit(G_APPLICATION(m_application));
        break;
    case Undo:
        edit(WEBKIT_EDITING_COMMAND_UNDO);
        break;
    case Redo:
        edit(WEBKIT_EDITING_COMMAND_REDO);
        break;
    case Cut:
        edit(WEBKIT_EDITING_COMMAND_CUT);
        break;
    case Copy:
        edit(WEBKIT_EDITING_COMMAND_COPY);
        break;
    case Paste:
        edit(WEBKIT_EDITING_COMMAND_PASTE);
        break;
    case SelectAll:
        edit(WEBKIT_EDITING_COMMAND_SELECT_ALL);
        break;
    case ToggleFullScreen:
        if (window != nullptr) {
            if (gtk_window_is_fullscreen(window))
                gtk_window_unfullscreen(window);
            else
                gtk_window_fullscreen(window);
        }
        break;
    case Minimize:
        if (window != nullptr)
            gtk_window_minimize(window);
        break;
    case Maximize:
        if (window != nullptr) {
            if (gtk_window_is_maximized(window))
                gtk_window_unmaximize(window);
            else
                gtk_window_maximize(window);
        }
        break;
    case CloseWindow:
        if (window != nullptr)
            gtk_window_close(window);
        break;
    }
}

void Application::show_about()
{
    GtkWidget* about = gtk_about_dialog_new();
    GtkAboutDialog* dialog = GTK_ABOUT_DIALOG(about);
    gtk_about_dialog_set_program_name(dialog, std::string(config::PRODUCT_NAME).c_str());
    gtk_about_dialog_set_version(dialog, std::string(config::RELEASE_VERSION).c_str());
    gtk_about_dialog_set_logo_icon_name(dialog, std::string(config::APPLICATION_ID).c_str());
    gtk_about_dialog_set_comments(dialog, "Discussions, réunions et fichiers de la plateforme TAVI.");
    gtk_about_dialog_set_license_type(dialog, GTK_LICENSE_CUSTOM);
    gtk_about_dialog_set_license(dialog, "Logiciel propriétaire. Tous droits réservés.");
    if (GtkWindow* parent = active_window())
        gtk_window_set_transient_for(GTK_WINDOW(about), parent);
    gtk_window_set_modal(GTK_WINDOW(about), TRUE);
    gtk_window_present(GTK_WINDOW(about));
}

// Asks the engine, in a world of its own, whether it offers WebRTC.
void Application::probe_engine(WebKitWebView* web_view)
{
    if (m_engine_probed)
        return;
    m_engine_probed = true;
    constexpr const char* probe = "typeof RTCPeerConnection === 'function'";
    webkit_web_view_evaluate_javascript(
        web_view, probe, -1, WEBRTC_PROBE_WORLD, nullptr, m_cancellable.get(),
        [](GObject* source, GAsyncResult* result, gpointer self) {
            g_autoptr(GError) error = nullptr;
            auto value = adopt(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error));
            if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
                return;
            if (value && jsc_value_is_boolean(value.get()))
                static_cast<Application*>(self)->m_engine.webrtc = jsc_value_to_boolean(value.get());
        },
        this);
}

void Application::on_window_created(const shell::WindowSpec& spec, GtkWindow* window, WebKitWebView* web_view)
{
    // The window holds the prepared view now.
    m_handed_over.reset();
    if (spec.label == shell::SETTINGS_LABEL) {
        g_signal_connect(window, "close-request", G_CALLBACK(on_settings_close_request), this);
        g_signal_connect(window, "map", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                             auto* application = static_cast<Application*>(self);
                             if (application->m_launcher_behind_platform)
                                 application->load_launcher();
                         }),
                         this);
    }
    if (spec.content == shell::WindowContent::RemotePlatform) {
        // Web views driven by automation get a network session of their own:
        // each session a platform page downloads through gets the handler once.
        WebKitNetworkSession* session = webkit_web_view_get_network_session(web_view);
        if (session != nullptr)
            m_download_sessions.try_emplace(session, session, m_state->downloads);
    }
    if (spec.content == shell::WindowContent::RemotePlatform)
        m_attention->watch(window, web_view);
    if (spec.label == shell::PLATFORM_LABEL) {
        g_signal_connect(window, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer self) -> gboolean {
                             static_cast<Application*>(self)->m_platform->on_platform_close_requested();
                             return FALSE;
                         }),
                         this);
    }
}

gboolean Application::on_settings_close_request(GtkWindow*, gpointer self)
{
    auto* application = static_cast<Application*>(self);
    return application->m_lifecycle->on_settings_close_requested() == app::CloseVerdict::HideInstead;
}

gboolean Application::on_settings_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                                WebKitPolicyDecisionType type, gpointer self)
{
    auto* application = static_cast<Application*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    auto address = url::Url::parse(uri != nullptr ? uri : "");
    // Before the program is set up, only its own pages load.
    bool allowed = application->m_lifecycle
                       ? application->m_lifecycle->on_settings_navigation(uri != nullptr ? uri : "")
                             == app::NavigationVerdict::Allow
                       : address && app::is_local_page(*address);
    if (allowed)
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
    return TRUE;
}

std::string Application::label_of(WebKitWebView* web_view) const
{
    for (const std::string& label : m_shell->labels()) {
        if (m_shell->web_view(label) == web_view)
            return label;
    }
    return {};
}

commands::WindowFacts Application::window_facts(const std::string& label) const
{
    commands::WindowFacts facts{.label = label};
    GtkWindow* window = m_shell->window(label);
    if (window == nullptr)
        return facts;
    const char* title = gtk_window_get_title(window);
    facts.title = title != nullptr ? title : "";
    facts.focused = gtk_window_is_active(window);
    facts.visible = gtk_widget_get_visible(GTK_WIDGET(window));
    facts.maximized = gtk_window_is_maximized(window);
    facts.minimized = m_shell->is_minimized(label);
    facts.fullscreen = gtk_window_is_fullscreen(window);
    facts.resizable = gtk_window_get_resizable(window);
    facts.decorated = gtk_window_get_decorated(window);
    if (auto scale = m_shell->scale_factor(label))
        facts.scale_factor = *scale;
    if (auto size = m_shell->inner_size(label)) {
        facts.inner_width = static_cast<int>(size->width);
        facts.inner_height = static_cast<int>(size->height);
    }
    return facts;
}

void Application::handle_bridge_call(WebKitWebView* web_view, commands::BridgeRequest request, BridgeReply reply)
{
    std::string label = label_of(web_view);
    const char* uri = webkit_web_view_get_uri(web_view);
    auto page = url::Url::parse(uri != nullptr ? uri : "");
    auto origin = page && app::is_local_page(*page) ? config::PageOrigin::Local : config::PageOrigin::Remote;

    if (auto shell_command = commands::split_shell_command(request.command)) {
        auto answer =
            commands::answer_shell_query(origin, shell_command->module, shell_command->command, window_facts(label));
        reply(answer ? Result<std::string>(json_text(*answer)) : Result<std::string>(Failure{answer.error()}));
        return;
    }
    commands::Caller caller{label, uri != nullptr ? Result<std::string>(std::string(uri))
                                                  : Result<std::string>(Failure{"Adresse illisible."})};
    bool handled = m_commands->handle(request, caller, [reply](commands::Answer answer) {
        reply(answer ? Result<std::string>(json_text(*answer)) : Result<std::string>(Failure{answer.error()}));
    });
    if (!handled)
        reply(Failure{std::string(commands::MESSAGE_UNKNOWN_COMMAND)});
}

void Application::enable_automation(WebKitWebContext* context)
{
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                         auto info = webkit_application_info_new();
                         webkit_application_info_set_name(info, std::string(config::PRODUCT_NAME).c_str());
                         webkit_automation_session_set_application_info(session, info);
                         webkit_application_info_unref(info);
                         g_signal_connect(session, "create-web-view",
                                          G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                                              auto* application = static_cast<Application*>(data);
                                              return application->m_shell->web_view(shell::SETTINGS_LABEL);
                                          }),
                                          self);
                     }),
                     this);
}

// Without a session bus there is no one to hand a later launch to: run alone.
// The connection is kept so that the application's registration reuses it.
GApplicationFlags application_flags(GObjectPtr<GDBusConnection>& session_bus)
{
    session_bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    return session_bus ? G_APPLICATION_HANDLES_COMMAND_LINE
                       : static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE | G_APPLICATION_NON_UNIQUE);
}

}  // namespace

}  // namespace ruvo::gtk

int ruvo_run_application(int argc, char** argv, ruvo::commands::EarlyProbe* early)
{
    using namespace ruvo;
    using namespace ruvo::gtk;
    g_set_prgname(std::string(config::APPLICATION_ID).c_str());
    g_set_application_name(std::string(config::PRODUCT_NAME).c_str());
    bool automation = false;
    for (int i = 1; i < argc; ++i)
        automation = automation || std::string_view(argv[i]) == AUTOMATION_FLAG;
    choose_rendering_path();

    GObjectPtr<GDBusConnection> session_bus;
    auto gtk_application =
        adopt(gtk_application_new(std::string(config::APPLICATION_ID).c_str(), application_flags(session_bus)));
    // Never null: the program hands its check over, started or not.
    Application application(gtk_application.get(), automation, *early);
    // The program found no running instance and is checking the server: the
    // platform's web process starts now rather than after the registration.
    if (early->started())
        application.get_ready();
    g_signal_connect(gtk_application.get(), "startup", G_CALLBACK(+[](GApplication*, gpointer self) {
                         static_cast<Application*>(self)->on_startup();
                     }),
                     &application);
    g_signal_connect(gtk_application.get(), "command-line",
                     G_CALLBACK(+[](GApplication*, GApplicationCommandLine* command_line, gpointer self) -> int {
                         return static_cast<Application*>(self)->on_command_line(command_line);
                     }),
                     &application);
    return g_application_run(G_APPLICATION(gtk_application.get()), argc, argv);
}


