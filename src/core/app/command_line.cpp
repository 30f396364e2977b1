#include "app/command_line.h"

#include <algorithm>
#include <array>

#include "common/utf8.h"
#include "config/identity.h"
#include "module/module.h"

namespace ruvo::app {

namespace {

constexpr std::string_view HELP_OPTION = "--help";
constexpr std::string_view VERSION_OPTION = "--version";
constexpr std::string_view PRINT_SETTINGS_OPTION = "--print-settings";
constexpr std::string_view PROBE_OPTION = "--probe";
// Internal: the GUI tests' WebDriver sessions; read by the window module.
constexpr std::string_view AUTOMATION_OPTION = "--automation";

constexpr std::string_view USAGE = "Usage : ";

// A module version longer than this, or with other characters, is not shown.
constexpr std::size_t MAX_SHOWN_VERSION = 64;

struct HelpRow {
    std::string_view usage;
    std::string_view meaning;
};

constexpr std::array<HelpRow, 5> HELP_ROWS = {{
    {"tavi-ruvo://open?path=/ruvo/…", "ouvre cette page (ou tavi-team://…)"},
    {"--print-settings", "affiche les réglages tels que chargés"},
    {"--probe ADRESSE [--timeout SECONDES]", "teste un serveur (une ligne JSON)"},
    {"--help", "affiche cette aide"},
    {"--version", "affiche la version"},
}};

std::string cannot_open(std::string_view reason)
{
    return std::string(config::PRODUCT_NAME) + " ne peut pas s’ouvrir : " + std::string(reason);
}

std::string try_help()
{
    return "Essayez « " + std::string(COMMAND_NAME) + " " + std::string(HELP_OPTION) + " ».";
}

Failure refusal(std::string_view reason)
{
    return Failure{std::string(COMMAND_NAME) + " : " + std::string(reason) + ". " + try_help(),
                   FailureKind::InvalidInput};
}

// Text from the environment, on one line of valid UTF-8.
std::string shown(std::string_view text)
{
    std::string result;
    for (char32_t code_point : utf8::code_points(utf8::decode_without_bom(text))) {
        bool control = code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
        utf8::append_code_point(result, control ? U'\uFFFD' : code_point);
    }
    return result;
}

bool is_plain_version(std::string_view version)
{
    return !version.empty() && version.size() <= MAX_SHOWN_VERSION &&
           std::ranges::all_of(version, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                      c == '-' || c == '+' || c == '~' || c == '_';
           });
}

}  // namespace

Result<Command> parse_command_line(std::span<const std::string> arguments)
{
    if (!arguments.empty() && arguments.front() == PRINT_SETTINGS_OPTION) {
        if (arguments.size() != 1)
            return Failure{std::string(USAGE) + std::string(COMMAND_NAME) + " " + std::string(PRINT_SETTINGS_OPTION),
                           FailureKind::InvalidInput};
        return Command{.action = CommandAction::PrintSettings};
    }
    if (!arguments.empty() && arguments.front() == PROBE_OPTION)
        return Command{.action = CommandAction::Probe, .probe_arguments = {arguments.begin() + 1, arguments.end()}};

    for (const std::string& argument : arguments) {
        if (argument == HELP_OPTION)
            return Command{.action = CommandAction::ShowHelp};
        if (argument == VERSION_OPTION)
            return Command{.action = CommandAction::ShowVersion};
        if (argument == PRINT_SETTINGS_OPTION || argument == PROBE_OPTION)
            return refusal("l’option « " + argument + " » doit venir en premier");
        // Anything else with a leading dash is refused here, so that GTK's and
        // GApplication's own options never reach the window module.
        if (argument.starts_with('-') && argument != AUTOMATION_OPTION)
            return refusal("option inconnue « " + shown(argument) + " »");
    }
    return Command{.action = CommandAction::OpenWindows};
}

std::string help_text()
{
    std::size_t width = 0;
    for (const HelpRow& row : HELP_ROWS)
        width = std::max(width, utf8::scalar_count(row.usage));

    std::string command(COMMAND_NAME);
    std::string text = std::string(config::PRODUCT_NAME) + ", l’application de bureau du module " +
                       std::string(module::MODULE_NAME) + " de la plateforme TAVI.\n\n";
    text += std::string(USAGE) + command + " [LIEN…]\n";
    text += std::string(USAGE.size(), ' ') + command + " OPTION\n\n";
    for (const HelpRow& row : HELP_ROWS) {
        text += "  ";
        text += row.usage;
        text += std::string(width - utf8::scalar_count(row.usage) + 2, ' ');
        text += row.meaning;
        text += '\n';
    }
    return text;
}

std::string version_text()
{
    return std::string(config::PRODUCT_NAME) + " " + std::string(config::RELEASE_VERSION) + "\n";
}

std::optional<std::string> missing_display_message(std::string_view wayland_display, std::string_view display)
{
    if (!wayland_display.empty() || !display.empty())
        return std::nullopt;
    return cannot_open("aucun affichage graphique (variable DISPLAY ou WAYLAND_DISPLAY absente).");
}

std::string unreachable_display_message(std::string_view wayland_display, std::string_view display)
{
    std::vector<std::string> names;
    for (std::string_view name : {wayland_display, display}) {
        if (!name.empty())
            names.push_back("« " + shown(name) + " »");
    }
    if (names.size() == 2)
        return cannot_open("les affichages " + names[0] + " et " + names[1] + " sont injoignables.");
    if (names.size() == 1)
        return cannot_open("l’affichage " + names[0] + " est injoignable.");
    return *missing_display_message(wayland_display, display);
}

Status check_module_version(std::optional<std::string_view> module_version)
{
    if (module_version == config::RELEASE_VERSION)
        return ok();
    std::string program = std::string(config::RELEASE_VERSION);
    std::string reason = module_version && is_plain_version(*module_version)
                             ? "le module des fenêtres est de la version " + std::string(*module_version) +
                                   ", le programme de la version " + program + "."
                             : "le module des fenêtres ne donne pas de version lisible, le programme est de la version " +
                                   program + ".";
    return Failure{cannot_open(reason + " Réinstallez " + std::string(config::PRODUCT_NAME) + "."),
                   FailureKind::Unsupported};
}

}  // namespace ruvo::app
