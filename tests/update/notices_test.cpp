/*
 * Tests the French notices of the updater, which notice check_notice picks for each check mode and
 * answer, and the banner script that carries a notice into a page. NoticeText compares the title,
 * the text and the optional accept label of each notice builder. CheckNotice shows that silent
 * checks report only an available update. BannerData takes the data object out of the script's
 * final call and checks two things: that hostile text comes back intact, and that no sequence able
 * to end the script or a JavaScript line appears.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/available_update.h"
#include "support/case_name.h"
#include "update/banner.h"
#include "update/notices.h"

namespace ruvo::update {
namespace {

using testing_support::update_with_notes;

struct NoticeCase {
    const char* name;
    Notice notice;
    std::string title;
    std::string text;
    // Empty for notices that have no accept label.
    std::optional<std::string> accept;
};

class NoticeText : public testing::TestWithParam<NoticeCase> {};

TEST_P(NoticeText, IsExactlyTheFrenchText)
{
    const NoticeCase& c = GetParam();
    EXPECT_EQ(c.notice.title, c.title);
    EXPECT_EQ(c.notice.text, c.text);
    EXPECT_EQ(c.notice.accept, c.accept);
}

// Notes are trimmed of surrounding spaces and newlines, so " \n Correctifs.\nPlus rapide. \n"
// becomes "Correctifs.\nPlus rapide." between the version line and the closing line. Notes that
// are absent or only whitespace add no line at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoticeText,
    testing::Values(
        NoticeCase{"update_with_notes", update_available_notice(update_with_notes(" \n Correctifs.\nPlus rapide. \n")),
                   "Mise à jour de Ruvo",
                   "Version 0.4.0 disponible (vous utilisez la 0.3.0).\nCorrectifs.\nPlus rapide.\n"
                   "Vos documents et vos réglages sont conservés.",
                   "Mettre à jour"},
        NoticeCase{"update_without_notes", update_available_notice(update_with_notes(std::nullopt)),
                   "Mise à jour de Ruvo",
                   "Version 0.4.0 disponible (vous utilisez la 0.3.0).\nVos documents et vos réglages sont conservés.",
                   "Mettre à jour"},
        NoticeCase{"update_with_blank_notes", update_available_notice(update_with_notes(" \n\t")),
                   "Mise à jour de Ruvo",
                   "Version 0.4.0 disponible (vous utilisez la 0.3.0).\nVos documents et vos réglages sont conservés.",
                   "Mettre à jour"},
        NoticeCase{"up_to_date", up_to_date_notice(), "Ruvo", "Ruvo est à jour.", std::nullopt},
        NoticeCase{"server_error", server_error_notice("statut HTTP 502"), "Ruvo",
                   "Le serveur des mises à jour ne répond pas : statut HTTP 502", std::nullopt},
        NoticeCase{"setup_failure", setup_failure_notice("mémoire"), "Ruvo",
                   "La recherche de mise à jour n'a pas pu démarrer : mémoire", std::nullopt},
        NoticeCase{"no_server", no_server_notice(), "Ruvo",
                   "Aucun serveur de mises à jour n'est connu de cette application. Connectez-vous à un serveur "
                   "TAVI en https (menu de l'application), puis recommencez.",
                   std::nullopt},
        NoticeCase{"install_started", install_started_notice(), "Mise à jour de Ruvo",
                   "Téléchargement et vérification en cours… L'application redémarrera toute seule.", std::nullopt},
        NoticeCase{"install_failure", install_failure_notice("signature invalide"), "Ruvo",
                   "La mise à jour n'a pas pu être installée : signature invalide\nL'application actuelle reste en place.",
                   std::nullopt}),
    testing_support::CaseName());

struct CheckCase {
    const char* name;
    CheckMode mode;
    UpdateAnswer answer;
    std::optional<Notice> expected;
};

class CheckNotice : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckNotice, SilentChecksSpeakOnlyOfUpdates)
{
    const CheckCase& c = GetParam();
    EXPECT_EQ(check_notice(c.mode, c.answer), c.expected);
}

// UpdateAnswer holds either an optional update (none means up to date) or a Failure.
const UpdateAnswer NOTHING = std::optional<AvailableUpdate>();
const UpdateAnswer SOMETHING = std::optional<AvailableUpdate>(update_with_notes("n"));
const UpdateAnswer BROKEN = Failure{"statut HTTP 500"};

// Silent checks return nullopt both when nothing is new and on a failure. Interactive checks turn
// nothing into up_to_date_notice and a failure into server_error_notice with the failure text.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckNotice,
    testing::Values(
        CheckCase{"silent_update", CheckMode::Silent, SOMETHING, update_available_notice(update_with_notes("n"))},
        CheckCase{"silent_nothing", CheckMode::Silent, NOTHING, std::nullopt},
        CheckCase{"silent_failure", CheckMode::Silent, BROKEN, std::nullopt},
        CheckCase{"interactive_update", CheckMode::Interactive, SOMETHING,
                  update_available_notice(update_with_notes("n"))},
        CheckCase{"interactive_nothing", CheckMode::Interactive, NOTHING, up_to_date_notice()},
        CheckCase{"interactive_failure", CheckMode::Interactive, BROKEN, server_error_notice("statut HTTP 500")}),
    testing_support::CaseName());

// The data object the banner script is called with, read back as JSON.
nlohmann::json banner_data(const std::string& script)
{
    // The script is expected to end with "})({...});". Using rfind takes the last "})({", and
    // skipping its first three characters keeps the opening brace. For "...})({\"a\":1});" this
    // gives "{\"a\":1}". Parsing without exceptions yields a discarded value on bad JSON, which
    // the caller's is_object check rejects.
    const std::string tail = ");";
    std::size_t start = script.rfind("})({");
    EXPECT_NE(start, std::string::npos);
    EXPECT_TRUE(script.ends_with(tail));
    std::string data = script.substr(start + 3, script.size() - start - 3 - tail.size());
    return nlohmann::json::parse(data, nullptr, false);
}

struct EmbedCase {
    const char* name;
    std::string title;
    std::string text;
    std::optional<std::string> accept;
};

class BannerData : public testing::TestWithParam<EmbedCase> {};

TEST_P(BannerData, CarriesHostileTextIntactAndInert)
{
    const EmbedCase& c = GetParam();
    std::optional<std::string_view> accept;
    if (c.accept)
        accept = *c.accept;
    std::string script = banner_script(c.title, c.text, accept);
    // Every check below depends on the script being a function called with the data object.
    ASSERT_TRUE(script.starts_with("(function(d){"));

    nlohmann::json data = banner_data(script);
    ASSERT_TRUE(data.is_object()) << script.substr(script.rfind("})({"));
    // Exactly title, text, accept and route; a missing accept label must appear as null, not be
    // left out.
    EXPECT_EQ(data.size(), 4u);
    EXPECT_EQ(data.value("title", ""), c.title);
    EXPECT_EQ(data.value("text", ""), c.text);
    if (c.accept)
        EXPECT_EQ(data.value("accept", ""), *c.accept);
    else
        EXPECT_TRUE(data.at("accept").is_null());
    EXPECT_EQ(data.value("route", ""), "/__tavi_update__/install");

    // Nothing in the script can close a script element or end a JavaScript line.
    EXPECT_EQ(script.find("</"), std::string::npos);
    EXPECT_EQ(script.find("<!--"), std::string::npos);
    // These byte sequences are U+2028 and U+2029, which end a line in older JavaScript.
    EXPECT_EQ(script.find("\xE2\x80\xA8"), std::string::npos);
    EXPECT_EQ(script.find("\xE2\x80\xA9"), std::string::npos);
    // Text must reach the page as text, never through innerHTML as markup.
    EXPECT_EQ(script.find("innerHTML"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BannerData,
    testing::Values(
        EmbedCase{"plain", "Ruvo", "Ruvo est à jour.", std::nullopt},
        EmbedCase{"script_end_in_notes", "Mise à jour", "a</script><script>alert(1)</script>b", "Mettre à jour"},
        EmbedCase{"comment_opening", "<!--", "-->&amp;", std::nullopt},
        EmbedCase{"line_separators", "t\xE2\x80\xA8", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", "ok\xE2\x80\xA9"},
        EmbedCase{"quotes_and_escapes", "\"'\\", "\\u003c\n\r\t\x01\x7F", "\"});alert(1);({\""},
        EmbedCase{"accept_is_markup", "t", "x", "</button><img src=x onerror=alert(1)>"}),
    testing_support::CaseName());

// The stray byte 0xFF must become U+FFFD (EF BF BD) between the a and the b, so the JSON stays
// valid UTF-8.
TEST(BannerData, InvalidUtf8BecomesReplacementCharacters)
{
    std::string script = banner_script("t", "a\xFF" "b", std::nullopt);
    nlohmann::json data = banner_data(script);
    ASSERT_TRUE(data.is_object());
    EXPECT_EQ(data.value("text", ""), "a\xEF\xBF\xBD" "b");
}

TEST(BannerData, NoticeFormCarriesTheNotice)
{
    Notice with = update_available_notice(update_with_notes("n"));
    // The Notice overload must match the explicit form, and the last check shows that the accept
    // label changes the script.
    EXPECT_EQ(banner_script(with), banner_script(with.title, with.text, *with.accept));
    Notice without = up_to_date_notice();
    EXPECT_EQ(banner_script(without), banner_script(without.title, without.text, std::nullopt));
    EXPECT_NE(banner_script(with), banner_script(with.title, with.text, std::nullopt));
}

}  // namespace
}  // namespace ruvo::update
