#include <gtest/gtest.h>

#include "probe/discovery_verdict.h"
#include "support/case_name.h"

namespace ruvo::probe {
namespace {

const char* const SERVER = "https://tavi.example/";
const std::string HEALTHY = R"({"service": "tavi-web", "reachable": true, "backend_reachable": true, "x": 1})";

struct VerdictCase {
    const char* name;
    bool success_status;
    std::optional<std::string> body;
    std::uint64_t latency_ms;
    bool web_ok;
    bool backend_ok;
    std::string message;
};

class Verdict : public testing::TestWithParam<VerdictCase> {};

TEST_P(Verdict, ClassifiesTheAnswer)
{
    const VerdictCase& c = GetParam();
    std::optional<std::string_view> body;
    if (c.body)
        body = *c.body;
    Diagnostic diagnostic = discovery_verdict(SERVER, c.success_status, body, c.latency_ms);
    EXPECT_EQ(diagnostic, (Diagnostic{SERVER, true, c.web_ok, c.backend_ok, c.latency_ms, c.message}));
}

const std::string NO_DISCOVERY(MESSAGE_NO_DISCOVERY);
const std::string NOT_TAVI(MESSAGE_NOT_TAVI_WEB);
const std::string BACKEND_DOWN(MESSAGE_BACKEND_DOWN);

INSTANTIATE_TEST_SUITE_P(
    Cases, Verdict,
    testing::Values(
        VerdictCase{"healthy", true, HEALTHY, 120, true, true, "Connexion vérifiée en 120 ms."},
        VerdictCase{"at_threshold", true, HEALTHY, 2500, true, true, "Connexion vérifiée en 2500 ms."},
        VerdictCase{"slow", true, HEALTHY, 2501, true, true, "Connexion vérifiée, mais lente (2501 ms)."},
        VerdictCase{"tovi_web", true, R"({"service":"tovi-web","reachable":true,"backend_reachable":true})", 5, true,
                    true, "Connexion vérifiée en 5 ms."},
        VerdictCase{"capitals", true, R"({"service":"TAVI-WEB","reachable":true,"backend_reachable":true})", 5, false,
                    false, NOT_TAVI},
        VerdictCase{"trailing_space", true, R"({"service":"tavi-web ","reachable":true,"backend_reachable":true})", 5,
                    false, false, NOT_TAVI},
        VerdictCase{"reachable_string", true, R"({"service":"tavi-web","reachable":"true","backend_reachable":true})",
                    5, false, false, NOT_TAVI},
        VerdictCase{"reachable_number", true, R"({"service":"tavi-web","reachable":1,"backend_reachable":true})", 5,
                    false, false, NOT_TAVI},
        VerdictCase{"backend_down", true, R"({"service":"tavi-web","reachable":true,"backend_reachable":false})", 7,
                    true, false, BACKEND_DOWN},
        VerdictCase{"backend_null", true, R"({"service":"tavi-web","reachable":true,"backend_reachable":null})", 7,
                    true, false, BACKEND_DOWN},
        VerdictCase{"status_503_healthy_object", false, HEALTHY, 9, true, false, BACKEND_DOWN},
        VerdictCase{"redirect_page", false, "<html>Moved</html>", 9, false, false, NO_DISCOVERY},
        VerdictCase{"html", true, "<!doctype html><p>x</p>", 9, false, false, NO_DISCOVERY},
        VerdictCase{"array", true, "[]", 9, false, false, NOT_TAVI},
        VerdictCase{"empty_object", true, "{}", 9, false, false, NOT_TAVI},
        VerdictCase{"string", true, "\"tavi-web\"", 9, false, false, NOT_TAVI},
        VerdictCase{"empty_body", true, "", 9, false, false, NO_DISCOVERY},
        VerdictCase{"unread_body", true, std::nullopt, 9, false, false, NO_DISCOVERY}),
    testing_support::CaseName());

TEST(Verdict, FailedRequestsHaveNoLatency)
{
    EXPECT_EQ(request_failed(SERVER, FailureKind::TimedOut),
              (Diagnostic{SERVER, true, false, false, 0, std::string(MESSAGE_TIMED_OUT)}));
    EXPECT_EQ(request_failed(SERVER, FailureKind::Connection).message, MESSAGE_UNREACHABLE);
    EXPECT_EQ(request_failed(SERVER, FailureKind::Other).message, MESSAGE_SECURE_CONNECTION_FAILED);
}

TEST(Diagnostic, JsonKeysInFieldOrder)
{
    Diagnostic diagnostic{SERVER, true, true, false, 42, "m"};
    EXPECT_EQ(to_json(diagnostic).dump(),
              R"({"url":"https://tavi.example/","address_ok":true,"web_ok":true,"backend_ok":false,"latency_ms":42,"message":"m"})");
}

}  // namespace
}  // namespace ruvo::probe
