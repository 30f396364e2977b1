#include <gtest/gtest.h>
#include <set>

#include "page/load_error_page.h"

namespace ruvo::page {
namespace {

url::Origin platform()
{
    return url::Url::parse("https://tavi.example:8443/")->origin();
}

TEST(LoadErrorPage, FillsEveryPlaceholderOnceAndEscapes)
{
    auto failing = url::Url::parse("https://tavi.example:8443/ruvo/?q='x'&r=<{{host}}>");
    ASSERT_TRUE(failing);
    std::string page = load_error_page("<style>{{tokens}}</style><p>{{message}}</p><code>{{host}}</code>"
                                       "<a href=\"{{retry}}\"></a><a href=\"{{settings}}\"></a>{{unknown}}",
                                       ":root { --x: 1; }", LoadFailure::ConnectionRefused, *failing, platform());
    EXPECT_EQ(page, "<style>:root { --x: 1; }</style><p>Le serveur a refusé la connexion : il est peut-être arrêté ou en maintenance.</p>"
                    "<code>tavi.example:8443</code>"
                    "<a href=\"https://tavi.example:8443/ruvo/?q=%27x%27&amp;r=%3C{{host}}%3E\"></a>"
                    "<a href=\"https://tavi.example:8443/__tavi_desktop_server_settings__\"></a>{{unknown}}");
}

TEST(LoadErrorPage, StyleTokensThatCouldCloseTheStyleAreLeftOut)
{
    auto failing = url::Url::parse("https://tavi.example:8443/ruvo/");
    EXPECT_EQ(load_error_page("<style>{{tokens}}</style>", "a{}</style><script>x()</script>", LoadFailure::Other,
                              *failing, platform()),
              "<style></style>");
}

TEST(LoadErrorPage, EachFailureHasItsOwnSentence)
{
    std::set<std::string_view> sentences;
    for (LoadFailure failure : {LoadFailure::ConnectionRefused, LoadFailure::HostNotFound, LoadFailure::TimedOut,
                                LoadFailure::Certificate, LoadFailure::Other})
        sentences.insert(load_failure_message(failure));
    EXPECT_EQ(sentences.size(), 5u);
    EXPECT_NE(load_failure_message(LoadFailure::Certificate).find("certificat"), std::string_view::npos);
}

TEST(LoadErrorPage, EscapesMarkupCharacters)
{
    EXPECT_EQ(escape_html("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&#39;f");
}

}  // namespace
}  // namespace ruvo::page
