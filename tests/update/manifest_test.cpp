#include <gtest/gtest.h>

#include <variant>

#include "support/case_name.h"
#include "update/manifest.h"

namespace ruvo::update {
namespace {

const UpdateTarget TARGET{"linux", "x86_64", "0.3.0", "tar"};

struct NoUpdate {};
using Expected = std::variant<NoUpdate, AvailableUpdate, std::string>;  // string: the failure text

struct AnswerCase {
    const char* name;
    int status;
    std::string body;
    Expected expected;
};

class UpdateAnswerParse : public testing::TestWithParam<AnswerCase> {};

TEST_P(UpdateAnswerParse, GivesNoUpdateAPackageOrAFailure)
{
    const AnswerCase& c = GetParam();
    UpdateAnswer answer = parse_update_answer(c.status, c.body, TARGET);
    if (const auto* failure = std::get_if<std::string>(&c.expected)) {
        ASSERT_FALSE(answer) << "unexpected success";
        EXPECT_EQ(answer.error(), *failure);
    } else if (const auto* update = std::get_if<AvailableUpdate>(&c.expected)) {
        ASSERT_TRUE(answer) << answer.error();
        ASSERT_TRUE(answer->has_value());
        EXPECT_EQ(**answer, *update);
    } else {
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_FALSE(answer->has_value()) << (*answer)->version;
    }
}

AvailableUpdate offered(std::string version, std::string url, std::string signature,
                        std::optional<std::string> notes = std::nullopt,
                        std::optional<std::string> pub_date = std::nullopt)
{
    return AvailableUpdate{.version = std::move(version),
                           .current_version = "0.3.0",
                           .body = std::move(notes),
                           .url = std::move(url),
                           .signature = std::move(signature),
                           .pub_date = std::move(pub_date)};
}

std::string nested_arrays(std::size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

const std::string PADDED_HEAD = R"({"version":"0.4.0","url":"https://t.example/p","signature":"s","notes":")";
const std::string PADDED_TAIL = "\"}";

// Notes long enough for an answer of `size` bytes.
std::string padding(std::size_t size)
{
    return std::string(size - PADDED_HEAD.size() - PADDED_TAIL.size(), 'n');
}

std::string padded_answer(std::size_t size)
{
    return PADDED_HEAD + padding(size) + PADDED_TAIL;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateAnswerParse,
    testing::Values(
        AnswerCase{"no_content", 204, "", NoUpdate{}},
        AnswerCase{"no_content_body_ignored", 204, "garbage", NoUpdate{}},
        AnswerCase{"server_error", 500, R"({"version":"9.0.0"})", std::string("statut HTTP 500")},
        AnswerCase{"not_found", 404, "", std::string("statut HTTP 404")},
        AnswerCase{"redirect_status", 302, "", std::string("statut HTTP 302")},
        AnswerCase{"informational", 100, "", std::string("statut HTTP 100")},
        AnswerCase{"same_version", 200,
                   R"({"version":"0.3.0","url":"https://t.example/p","signature":"s"})", NoUpdate{}},
        AnswerCase{"older_version", 200, R"({"version":"0.2.9"})", NoUpdate{}},
        AnswerCase{"pre_release_of_running", 200, R"({"version":"0.3.0-rc.1"})", NoUpdate{}},
        AnswerCase{"build_of_running", 200, R"({"version":"0.3.0+next"})", NoUpdate{}},
        AnswerCase{"top_level_package", 200,
                   R"({"version":"0.4.0","notes":"Correctifs","pub_date":"2025-05-01T10:00:00Z",)"
                   R"("url":"https://cdn.t.example/r/ruvo-0.4.0.tar.gz","signature":"c2ln"})",
                   offered("0.4.0", "https://cdn.t.example/r/ruvo-0.4.0.tar.gz", "c2ln", "Correctifs",
                           "2025-05-01T10:00:00Z")},
        AnswerCase{"any_2xx", 203, R"({"version":"1.0.0","url":"https://t.example/p","signature":"s"})",
                   offered("1.0.0", "https://t.example/p", "s")},
        AnswerCase{"null_notes", 200,
                   R"({"version":"1.0.0","notes":null,"url":"https://t.example/p","signature":"s"})",
                   offered("1.0.0", "https://t.example/p", "s")},
        AnswerCase{"tar_entry_first", 200,
                   R"({"version":"0.4.0","platforms":{"linux-x86_64":{"url":"https://t.example/plain","signature":"p"},)"
                   R"("linux-x86_64-tar":{"url":"https://t.example/tar","signature":"t"}}})",
                   offered("0.4.0", "https://t.example/tar", "t")},
        AnswerCase{"plain_entry", 200,
                   R"({"version":"0.4.0","platforms":{"linux-aarch64":{"url":"https://t.example/arm","signature":"a"},)"
                   R"("linux-x86_64":{"url":"https://t.example/plain","signature":"p"}}})",
                   offered("0.4.0", "https://t.example/plain", "p")},
        AnswerCase{"incomplete_tar_entry_skipped", 200,
                   R"({"version":"0.4.0","platforms":{"linux-x86_64-tar":{"url":"https://t.example/tar"},)"
                   R"("linux-x86_64":{"url":"https://t.example/plain","signature":"p"}}})",
                   offered("0.4.0", "https://t.example/plain", "p")},
        AnswerCase{"platforms_win_over_top_level", 200,
                   R"({"version":"0.4.0","url":"https://t.example/top","signature":"top",)"
                   R"("platforms":{"linux-x86_64":{"url":"https://t.example/plain","signature":"p"}}})",
                   offered("0.4.0", "https://t.example/plain", "p")},
        AnswerCase{"url_serialized", 200,
                   R"({"version":"0.4.0","url":"HTTPS://T.Example:443/a/../p b","signature":"s"})",
                   offered("0.4.0", "https://t.example/p%20b", "s")},
        AnswerCase{"other_platform_only", 200,
                   R"({"version":"0.4.0","platforms":{"linux-aarch64":{"url":"https://t.example/a","signature":"a"}}})",
                   std::string("aucun paquet pour linux-x86_64")},
        AnswerCase{"no_package_at_all", 200, R"({"version":"0.4.0"})", std::string("aucun paquet pour linux-x86_64")},
        AnswerCase{"entry_without_signature", 200,
                   R"({"version":"0.4.0","platforms":{"linux-x86_64":{"url":"https://t.example/p"}}})",
                   std::string("paquet incomplet pour linux-x86_64")},
        AnswerCase{"entry_without_url", 200,
                   R"({"version":"0.4.0","platforms":{"linux-x86_64-tar":{"signature":"s"}}})",
                   std::string("paquet incomplet pour linux-x86_64")},
        AnswerCase{"entry_signature_not_string", 200,
                   R"({"version":"0.4.0","platforms":{"linux-x86_64":{"url":"https://t.example/p","signature":1}}})",
                   std::string("paquet incomplet pour linux-x86_64")},
        AnswerCase{"empty_signature", 200, R"({"version":"0.4.0","url":"https://t.example/p","signature":""})",
                   std::string("paquet incomplet pour linux-x86_64")},
        AnswerCase{"top_level_without_signature", 200, R"({"version":"0.4.0","url":"https://t.example/p"})",
                   std::string("paquet incomplet pour linux-x86_64")},
        AnswerCase{"http_package", 200, R"({"version":"0.4.0","url":"http://t.example/p","signature":"s"})",
                   std::string("adresse de paquet refusée « http://t.example/p »")},
        AnswerCase{"relative_package", 200, R"({"version":"0.4.0","url":"/p.tar.gz","signature":"s"})",
                   std::string("adresse de paquet refusée « /p.tar.gz »")},
        AnswerCase{"credentials_in_package_url", 200,
                   R"({"version":"0.4.0","url":"https://u:p@t.example/p","signature":"s"})",
                   std::string("adresse de paquet refusée « https://u:p@t.example/p »")},
        AnswerCase{"platforms_not_object", 200, R"({"version":"0.4.0","platforms":[]})", std::string("réponse illisible")},
        AnswerCase{"version_missing", 200, R"({"url":"https://t.example/p","signature":"s"})",
                   std::string("réponse illisible")},
        AnswerCase{"version_not_string", 200, R"({"version":4})", std::string("réponse illisible")},
        AnswerCase{"version_invalid", 200, R"({"version":"v0.4.0"})", std::string("version invalide « v0.4.0 »")},
        AnswerCase{"notes_not_string", 200,
                   R"({"version":"0.4.0","notes":["a"],"url":"https://t.example/p","signature":"s"})",
                   std::string("réponse illisible")},
        AnswerCase{"pub_date_not_string", 200,
                   R"({"version":"0.4.0","pub_date":1,"url":"https://t.example/p","signature":"s"})",
                   std::string("réponse illisible")},
        AnswerCase{"not_json", 200, "<html>", std::string("réponse illisible")},
        AnswerCase{"empty_body", 200, "", std::string("réponse illisible")},
        AnswerCase{"array", 200, R"([{"version":"0.4.0"}])", std::string("réponse illisible")},
        AnswerCase{"trailing_text", 200, R"({"version":"0.4.0"} x)", std::string("réponse illisible")},
        AnswerCase{"invalid_utf8", 200, "{\"version\":\"0.4.0\",\"notes\":\"\xFF\"}", std::string("réponse illisible")},
        AnswerCase{"deeply_nested", 200, nested_arrays(200000), std::string("réponse illisible")},
        AnswerCase{"largest_accepted", 200, padded_answer(MAX_ANSWER_BYTES),
                   offered("0.4.0", "https://t.example/p", "s", padding(MAX_ANSWER_BYTES))},
        AnswerCase{"too_long", 200, padded_answer(MAX_ANSWER_BYTES + 1), std::string("réponse trop longue")}),
    testing_support::CaseName());

TEST(UpdateAnswerParse, RunningVersionComesFromTheTarget)
{
    const std::string body = R"({"version":"0.4.0","url":"https://t.example/p","signature":"s"})";
    UpdateTarget newer = TARGET;
    newer.current_version = "0.4.0";
    auto none = parse_update_answer(200, body, newer);
    ASSERT_TRUE(none) << none.error();
    EXPECT_FALSE(none->has_value());

    UpdateTarget older = TARGET;
    older.current_version = "0.3.9";
    auto some = parse_update_answer(200, body, older);
    ASSERT_TRUE(some) << some.error();
    ASSERT_TRUE(some->has_value());
    EXPECT_EQ((*some)->current_version, "0.3.9");
}

}  // namespace
}  // namespace ruvo::update
