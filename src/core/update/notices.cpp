/*
 * Builds the French notices shown about update checks and installs, each titled with
 * config::PRODUCT_NAME, and picks the one a finished check shows.
 */
#include "update/notices.h"

#include "common/utf8.h"
#include "config/identity.h"

namespace ruvo::update {

namespace {

std::string update_title()
{
    return "Mise à jour de " + std::string(config::PRODUCT_NAME);
}

std::string product_title()
{
    return std::string(config::PRODUCT_NAME);
}

}  // namespace

Notice update_available_notice(const AvailableUpdate& update)
{
    // The notes are trimmed, so empty or whitespace-only notes add no line; for example, "
    // Corrections \n" becomes the line "Corrections".
    std::string_view notes = update.body ? utf8::trim_white_space(*update.body) : std::string_view();
    std::string text = "Version " + update.version + " disponible (vous utilisez la " + update.current_version + ").\n";
    text += notes;
    if (!notes.empty())
        text += "\n";
    text += "Vos documents et vos réglages sont conservés.";
    // This is the only notice with an accept label, so only it offers the install button.
    return Notice{update_title(), std::move(text), "Mettre à jour"};
}

Notice up_to_date_notice()
{
    return Notice{product_title(), std::string(config::PRODUCT_NAME) + " est à jour.", std::nullopt};
}

Notice server_error_notice(std::string_view error)
{
    return Notice{product_title(), "Le serveur des mises à jour ne répond pas : " + std::string(error), std::nullopt};
}

Notice setup_failure_notice(std::string_view error)
{
    return Notice{product_title(), "La recherche de mise à jour n'a pas pu démarrer : " + std::string(error),
                  std::nullopt};
}

Notice no_server_notice()
{
    return Notice{product_title(),
                  "Aucun serveur de mises à jour n'est connu de cette application. Connectez-vous à un serveur TAVI "
                  "en https (menu de l'application), puis recommencez.",
                  std::nullopt};
}

Notice install_started_notice()
{
    return Notice{update_title(), "Téléchargement et vérification en cours… L'application redémarrera toute seule.",
                  std::nullopt};
}

Notice install_failure_notice(std::string_view error)
{
    return Notice{product_title(),
                  "La mise à jour n'a pas pu être installée : " + std::string(error)
                      + "\nL'application actuelle reste en place.",
                  std::nullopt};
}

std::optional<Notice> check_notice(CheckMode mode, const UpdateAnswer& answer)
{
    // An offered update is shown in both modes.
    if (answer && answer->has_value())
        return update_available_notice(**answer);
    // A silent check shows nothing for failures or when the service is up to date.
    if (mode == CheckMode::Silent)
        return std::nullopt;
    // In interactive mode a failure shows its short description, and an empty answer gives the
    // up-to-date notice.
    if (!answer)
        return server_error_notice(answer.error());
    return up_to_date_notice();
}

}  // namespace ruvo::update
