// Fuzzes the URL parser: any input, alone and against fixed bases. A parsed
// URL must serialize to ASCII that parses back to the same URL (the URL
// Standard's idempotence goal), and every getter and helper must run cleanly.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace {

using ruvo::url::Url;

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool is_serializable_byte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F;
}

void check_url(const std::optional<Url>& url)
{
    if (!url)
        return;
    const std::string href = url->href();
    for (const char c : href)
        require(is_serializable_byte(c));
    require(href.starts_with(url->protocol()));
    require(url->protocol() == url->scheme() + ":");
    require(url->host().has_value() || url->host_string().empty());
    require(url->port().has_value() == !url->port_string().empty());

    const std::optional<Url> reparsed = Url::parse(href);
    require(reparsed.has_value());
    require(reparsed->href() == href);
    require(reparsed->pathname() == url->pathname());
    require(reparsed->search() == url->search());
    require(reparsed->hash() == url->hash());
    require(reparsed->host_string() == url->host_string());
    require(reparsed->has_opaque_path() == url->has_opaque_path());

    const std::string origin = url->origin().serialize();
    require(!origin.empty());
    if (url->query())
        static_cast<void>(ruvo::url::parse_form_urlencoded(*url->query()));
    static_cast<void>(ruvo::url::percent_decode(url->pathname()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    static const std::optional<Url> special_base = Url::parse("https://user:pass@example.com:8080/dir/file?query#fragment");
    static const std::optional<Url> file_base = Url::parse("file:///C:/dir/file");
    static const std::optional<Url> opaque_base = Url::parse("sc:opaque?query");

    check_url(Url::parse(input));
    check_url(Url::parse(input, &*special_base));
    check_url(Url::parse(input, &*file_base));
    check_url(Url::parse(input, &*opaque_base));

    for (const bool be_strict : {false, true}) {
        const std::optional<std::string> domain = ruvo::url::domain_to_ascii(input, be_strict);
        if (domain) {
            for (const char c : *domain)
                require(static_cast<unsigned char>(c) < 0x80);
        }
    }
    static_cast<void>(ruvo::url::parse_form_urlencoded(input));
    const std::string decoded = ruvo::url::percent_decode(input);
    require(decoded.size() <= input.size());
    return 0;
}
