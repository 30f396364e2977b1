#include <gtest/gtest.h>

#include <sys/utsname.h>

#include "config/identity.h"
#include "support/case_name.h"
#include "update/endpoint.h"
#include "url/url.h"

namespace ruvo::update {
namespace {

const std::string TEMPLATE_PATH = "/api/v1/apps/updates/team/{{target}}/{{arch}}/{{current_version}}/";

struct EndpointCase {
    const char* name;
    std::string active;
    std::optional<std::string> expected;  // the template, or nullopt for "no server"
};

class UpdateEndpoint : public testing::TestWithParam<EndpointCase> {};

TEST_P(UpdateEndpoint, IsTheActiveOriginWithTheTemplatePath)
{
    const EndpointCase& c = GetParam();
    auto endpoint = update_endpoint(c.active);
    if (!c.expected) {
        ASSERT_FALSE(endpoint);
        EXPECT_EQ(endpoint.error(), MESSAGE_NO_UPDATE_SERVER);
        EXPECT_EQ(endpoint.kind(), FailureKind::NotFound);
        return;
    }
    ASSERT_TRUE(endpoint) << endpoint.error();
    EXPECT_EQ(*endpoint, *c.expected);
    EXPECT_TRUE(url::Url::parse(*endpoint).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateEndpoint,
    testing::Values(
        EndpointCase{"default_port_left_out", "https://tavi.example:443/", "https://tavi.example" + TEMPLATE_PATH},
        EndpointCase{"other_port_kept", "https://tavi.example:8443/", "https://tavi.example:8443" + TEMPLATE_PATH},
        EndpointCase{"path_of_active_dropped", "https://Tavi.Example/ruvo/", "https://tavi.example" + TEMPLATE_PATH},
        EndpointCase{"http_refused", "http://tavi.example/", std::nullopt},
        EndpointCase{"empty_refused", "", std::nullopt},
        EndpointCase{"not_an_address_refused", "https://", std::nullopt}),
    testing_support::CaseName());

struct FillCase {
    const char* name;
    std::string template_text;
    UpdateTarget target;
    std::string expected;
};

class FillEndpoint : public testing::TestWithParam<FillCase> {};

TEST_P(FillEndpoint, ReplacesEachPlaceholderInEitherForm)
{
    const FillCase& c = GetParam();
    EXPECT_EQ(fill_endpoint(c.template_text, c.target), c.expected);
}

const UpdateTarget SAMPLE{"linux", "aarch64", "0.3.0", "tar"};

INSTANTIATE_TEST_SUITE_P(
    Cases, FillEndpoint,
    testing::Values(
        FillCase{"plain", "https://t.example/{{target}}/{{arch}}/{{current_version}}/{{bundle_type}}", SAMPLE,
                 "https://t.example/linux/aarch64/0.3.0/tar"},
        FillCase{"percent_encoded_upper", "https://t.example/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D/", SAMPLE,
                 "https://t.example/linux/aarch64/"},
        FillCase{"percent_encoded_lower", "https://t.example/%7b%7bcurrent_version%7d%7d?b=%7b%7bbundle_type%7D%7d",
                 SAMPLE, "https://t.example/0.3.0?b=tar"},
        FillCase{"repeated", "{{arch}}{{arch}}", SAMPLE, "aarch64aarch64"},
        FillCase{"unknown_name_kept", "/{{os}}/%7B%7Bos%7D%7D/{{arch}}", SAMPLE, "/{{os}}/%7B%7Bos%7D%7D/aarch64"},
        FillCase{"unclosed_kept", "/{{arch}/{{arch", SAMPLE, "/{{arch}/{{arch"},
        FillCase{"single_braces_kept", "/{arch}/%7Barch%7D", SAMPLE, "/{arch}/%7Barch%7D"},
        FillCase{"value_stays_one_segment", "/{{current_version}}/",
                 UpdateTarget{"linux", "x86_64", "1.0.0+a/b?c", "tar"}, "/1.0.0%2Ba%2Fb%3Fc/"},
        FillCase{"no_placeholder", "https://t.example/a%7Bb", SAMPLE, "https://t.example/a%7Bb"}),
    testing_support::CaseName());

TEST(UpdateEndpointFill, TextAndParsedFormsGiveTheSameUrl)
{
    auto endpoint = update_endpoint("https://tavi.example:8443/");
    ASSERT_TRUE(endpoint) << endpoint.error();
    auto parsed = url::Url::parse(*endpoint);
    ASSERT_TRUE(parsed);
    // The parser percent-encodes the braces; both forms fill alike.
    ASSERT_NE(parsed->href(), *endpoint);
    ASSERT_NE(parsed->href().find("%7B%7Btarget%7D%7D"), std::string::npos);

    const UpdateTarget target = running_target();
    std::string expected = "https://tavi.example:8443/api/v1/apps/updates/team/linux/" + std::string(running_arch())
        + "/0.3.0/";
    EXPECT_EQ(fill_endpoint(*endpoint, target), expected);
    EXPECT_EQ(fill_endpoint(parsed->href(), target), expected);
    auto filled = url::Url::parse(expected);
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->href(), expected);
}

TEST(UpdateEndpointFill, RunningTargetIsThisBuild)
{
    UpdateTarget target = running_target();
    EXPECT_EQ(target.target, "linux");
    EXPECT_EQ(target.current_version, config::RELEASE_VERSION);
    EXPECT_EQ(target.bundle_type, "tar");
    EXPECT_EQ(target.arch, running_arch());

    // A 64-bit build on its own kernel names the machine as uname does.
    utsname machine{};
    ASSERT_EQ(::uname(&machine), 0);
    std::string_view reported = machine.machine;
    if (reported != "x86_64" && reported != "aarch64")
        GTEST_SKIP() << "machine " << reported;
    if (sizeof(void*) != 8)
        GTEST_SKIP() << "32-bit build";
    EXPECT_EQ(running_arch(), reported);
}

}  // namespace
}  // namespace ruvo::update
