// The probe against a real HTTPS server, trusted through the system store of a
// private network view (run under tests/fake_platform/test_network.sh).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>

#include "probe/probe_address.h"
#include "support/case_name.h"
#include "support/fake_platform_process.h"
#include "support/temp_directory.h"

namespace ruvo::probe {
namespace {

testing_support::TempDirectory& record_directory()
{
    static testing_support::TempDirectory directory;
    return directory;
}

testing_support::FakePlatformProcess& server()
{
    static testing_support::FakePlatformProcess process((record_directory().path() / "records.jsonl").string());
    return process;
}

struct ProbeCase {
    const char* name;
    std::string host;
    int timeout;
    bool address_ok;
    bool web_ok;
    bool backend_ok;
    std::string message;  // a regular expression
};

class ProbeAgainstServer : public testing::TestWithParam<ProbeCase> {
protected:
    void SetUp() override
    {
        if (std::getenv("RUVO_FAKE_PLATFORM") == nullptr)
            GTEST_SKIP() << "needs tests/fake_platform/test_network.sh";
        ASSERT_TRUE(server().running());
    }
};

TEST_P(ProbeAgainstServer, GivesTheVerdictWithinTheTimeOut)
{
    const ProbeCase& c = GetParam();
    std::string address = c.host == "closed-port" ? "https://tavi.test:1/" : server().address(c.host);
    auto canonical = url::Url::parse(address);
    ASSERT_TRUE(canonical);

    auto started = std::chrono::steady_clock::now();
    Diagnostic diagnostic = probe_address(*canonical, c.timeout);
    auto elapsed = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(diagnostic.url, canonical->href());
    EXPECT_EQ(diagnostic.address_ok, c.address_ok);
    EXPECT_EQ(diagnostic.web_ok, c.web_ok);
    EXPECT_EQ(diagnostic.backend_ok, c.backend_ok);
    EXPECT_TRUE(std::regex_match(diagnostic.message, std::regex(c.message))) << diagnostic.message;
    if (!c.web_ok && diagnostic.message != MESSAGE_NO_DISCOVERY && diagnostic.message != MESSAGE_NOT_TAVI_WEB) {
        EXPECT_EQ(diagnostic.latency_ms, 0u);
    }
    // A probe ends with its time-out, never much later.
    EXPECT_LT(elapsed, std::chrono::seconds(c.timeout + 1));
}

const std::string OK = "Connexion vérifiée en [0-9]+ ms\\.";
const std::string SLOW = "Connexion vérifiée, mais lente \\((2[5-9][0-9][0-9]|[3-9][0-9]{3}) ms\\)\\.";
const std::string NO_DISCOVERY = "Ce serveur répond mais ne fournit pas la découverte TAVI\\. Vérifiez l’adresse\\.";
const std::string NOT_TAVI = "Ce serveur n’est pas un Web TAVI\\.";
const std::string BACKEND = "Le Web TAVI répond, mais son service de données \\(Backend\\) est indisponible\\..*";
const std::string UNREACHABLE = "Serveur injoignable\\. Vérifiez l’adresse et votre connexion Internet\\.";
const std::string TIMED_OUT = "Le serveur n’a pas répondu à temps\\. Vérifiez votre connexion Internet\\.";

INSTANTIATE_TEST_SUITE_P(
    Scenarios, ProbeAgainstServer,
    testing::Values(
        ProbeCase{"healthy", "healthy.tavi.test", 10, true, true, true, OK},
        ProbeCase{"slow_head", "slow-head.tavi.test", 10, true, true, true, SLOW},
        ProbeCase{"data_down", "data-down.tavi.test", 10, true, true, false, BACKEND},
        ProbeCase{"status_503", "status-503.tavi.test", 10, true, true, false, BACKEND},
        ProbeCase{"redirect_301", "redirect-301.tavi.test", 10, true, false, false, NO_DISCOVERY},
        ProbeCase{"redirect_302", "redirect-302.tavi.test", 10, true, false, false, NO_DISCOVERY},
        ProbeCase{"html", "html.tavi.test", 10, true, false, false, NO_DISCOVERY},
        ProbeCase{"json_array", "json-array.tavi.test", 10, true, false, false, NOT_TAVI},
        ProbeCase{"object_without_keys", "object-without-keys.tavi.test", 10, true, false, false, NOT_TAVI},
        ProbeCase{"tovi_web", "tovi-web.tavi.test", 10, true, true, true, OK},
        ProbeCase{"service_wrong_case", "service-wrong-case.tavi.test", 10, true, false, false, NOT_TAVI},
        ProbeCase{"service_trailing_space", "service-trailing-space.tavi.test", 10, true, false, false, NOT_TAVI},
        ProbeCase{"reachable_string", "reachable-string.tavi.test", 10, true, false, false, NOT_TAVI},
        ProbeCase{"head_never", "head-never.tavi.test", 2, true, false, false, TIMED_OUT},
        ProbeCase{"body_stalls", "body-stall.tavi.test", 2, true, false, false, NO_DISCOVERY},
        ProbeCase{"body_over_a_mebibyte", "body-huge.tavi.test", 10, true, false, false, NO_DISCOVERY},
        ProbeCase{"body_over_a_mebibyte_with_length", "body-huge-length.tavi.test", 10, true, false, false, NO_DISCOVERY},
        ProbeCase{"untrusted_certificate", "untrusted.tavi.test", 10, true, false, false, UNREACHABLE},
        ProbeCase{"certificate_for_another_name", "wrong.tavi.test", 10, true, false, false, UNREACHABLE},
        ProbeCase{"expired_certificate", "expired.tavi.test", 10, true, false, false, UNREACHABLE},
        ProbeCase{"name_does_not_resolve", "nowhere.invalid", 10, true, false, false, UNREACHABLE},
        ProbeCase{"closed_port", "closed-port", 10, true, false, false, UNREACHABLE}),
    testing_support::CaseName());

TEST(ProbeRequest, SendsTheFixedHeadersAndFollowsNoRedirect)
{
    if (std::getenv("RUVO_FAKE_PLATFORM") == nullptr)
        GTEST_SKIP() << "needs tests/fake_platform/test_network.sh";
    ASSERT_TRUE(server().running());
    auto redirected = url::Url::parse(server().address("redirect-302.tavi.test"));
    (void)probe_address(*redirected, 10);
    auto healthy = url::Url::parse(server().address("healthy.tavi.test"));
    (void)probe_address(*healthy, 10);

    std::ifstream records(record_directory().path() / "records.jsonl");
    std::string all((std::istreambuf_iterator<char>(records)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all.find("/elsewhere"), std::string::npos) << "the redirect was followed";
    EXPECT_NE(all.find("\"host\": \"healthy.tavi.test\""), std::string::npos) << all.substr(0, 2000);
    EXPECT_NE(all.find("\"path\": \"/mobile/setup/\""), std::string::npos);
    EXPECT_NE(all.find("\"user_agent\": \"TAVI-Ruvo-Desktop/0.1.0\", \"accept\": \"application/json\""),
              std::string::npos);
}

}  // namespace
}  // namespace ruvo::probe
