#include <gtest/gtest.h>

#include "address/server_address.h"
#include "support/case_name.h"

namespace ruvo::address {
namespace {

struct AddressCase {
    const char* name;
    std::string input;
    std::string expected;  // canonical address, or the French message
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class NormalizeServerAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(NormalizeServerAddress, GivesCanonicalAddressOrMessage)
{
    const AddressCase& c = GetParam();
    auto result = normalize_server_address(c.input);
    std::string got = result ? result->href() : result.error();
    EXPECT_EQ(got, c.expected);
}

const std::string EMPTY(MESSAGE_EMPTY_ADDRESS);
const std::string INVALID(MESSAGE_INVALID_ADDRESS);
const std::string NOT_PLAIN(MESSAGE_NOT_PLAIN_HTTPS);

INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeServerAddress,
    testing::Values(
        AddressCase{"empty", "", EMPTY},
        AddressCase{"spaces_and_breaks", "  \n\t \r\n ", EMPTY},
        AddressCase{"unicode_spaces_only", "\xC2\xA0\xE2\x80\x83\xE3\x80\x80\xE2\x80\xA8", EMPTY},
        AddressCase{"bare_host", "tavi.example", "https://tavi.example/"},
        AddressCase{"trimmed_unicode_spaces", "\xC2\xA0 tavi.example\xE2\x80\xAF\n", "https://tavi.example/"},
        AddressCase{"explicit_port_kept", "tavi.example:8443", "https://tavi.example:8443/"},
        AddressCase{"default_port_dropped", "https://tavi.example:443/", "https://tavi.example/"},
        AddressCase{"typed_path_dropped", "tavi.example/ruvo/code", "https://tavi.example/"},
        AddressCase{"path_with_empty_query", "tavi.example/ruvo/?", NOT_PLAIN},
        AddressCase{"path_dropped_with_scheme", "https://tavi.example/ruvo/code/", "https://tavi.example/"},
        AddressCase{"upper_case_host", "HTTPS://TAVI.Example", "https://tavi.example/"},
        AddressCase{"idn_host", "https://Bücher.example", "https://xn--bcher-kva.example/"},
        AddressCase{"ipv4_host", "192.168.0.010", "https://192.168.0.8/"},
        AddressCase{"http_refused", "http://tavi.example", NOT_PLAIN},
        AddressCase{"other_scheme_refused", "ftp://tavi.example/", NOT_PLAIN},
        AddressCase{"user_name", "https://moi@tavi.example", NOT_PLAIN},
        AddressCase{"password", "https://:secret@tavi.example", NOT_PLAIN},
        AddressCase{"user_without_scheme", "moi@tavi.example", NOT_PLAIN},
        AddressCase{"query", "tavi.example/?a=1", NOT_PLAIN},
        AddressCase{"empty_query", "https://tavi.example/?", NOT_PLAIN},
        AddressCase{"fragment", "tavi.example#haut", NOT_PLAIN},
        AddressCase{"empty_fragment", "https://tavi.example/#", NOT_PLAIN},
        AddressCase{"scheme_only", "https://", INVALID},
        AddressCase{"separator_in_query_only", "tavi.example?x=https://autre", INVALID},
        AddressCase{"bad_port", "tavi.example:99999", INVALID},
        AddressCase{"inner_space", "tavi example", INVALID}),
    testing_support::CaseName());

TEST(ServerAddress, TwoWritingsOfOneServerGiveOneCanonicalString)
{
    auto first = normalize_server_address("Tavi.Example");
    auto second = normalize_server_address("https://tavi.example:443/ruvo/");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->href(), second->href());
}

TEST(ServerAddress, ActiveAddressEmptyMeansNoServer)
{
    auto none = active_server_address("");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), MESSAGE_NO_SERVER);

    auto refused = active_server_address("http://tavi.example/");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), MESSAGE_NOT_PLAIN_HTTPS);

    auto active = active_server_address("https://tavi.example/");
    ASSERT_TRUE(active);
    EXPECT_EQ(active->href(), "https://tavi.example/");
}

TEST(ServerAddress, CanonicalOnlyWhenByteEqual)
{
    EXPECT_TRUE(is_canonical_server_address("https://tavi.example/"));
    EXPECT_TRUE(is_canonical_server_address("https://tavi.example:8443/"));
    EXPECT_FALSE(is_canonical_server_address("https://Tavi.example/"));
    EXPECT_FALSE(is_canonical_server_address("https://tavi.example"));
    EXPECT_FALSE(is_canonical_server_address("tavi.example"));
    EXPECT_FALSE(is_canonical_server_address(" https://tavi.example/"));
    EXPECT_FALSE(is_canonical_server_address(""));
}

TEST(ServerAddress, DefaultLabelShowsPortOnlyWhenExplicit)
{
    auto plain = normalize_server_address("tavi.example:443");
    auto with_port = normalize_server_address("tavi.example:8443");
    auto ipv6 = normalize_server_address("https://[::1]:9000");
    ASSERT_TRUE(plain && with_port && ipv6);
    EXPECT_EQ(default_server_label(*plain), "tavi.example");
    EXPECT_EQ(default_server_label(*with_port), "tavi.example:8443");
    EXPECT_EQ(default_server_label(*ipv6), "[::1]:9000");
}

}  // namespace
}  // namespace ruvo::address
