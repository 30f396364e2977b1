#pragma once

// A URL parser following the WHATWG URL Standard (https://url.spec.whatwg.org/),
// UTF-8 only. Failures are values: parse() returns std::nullopt.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ruvo::url {

enum class HostKind { Domain, Ipv4, Ipv6, Opaque, Empty };

struct Host {
    HostKind kind = HostKind::Empty;
    // Domain: the ASCII domain; Opaque: the percent-encoded opaque host; Empty: "".
    std::string name;
    std::uint32_t ipv4 = 0;
    std::array<std::uint16_t, 8> ipv6{};

    // Host serializer: IPv6 in brackets, compressed.
    [[nodiscard]] std::string serialize() const;
    bool operator==(const Host&) const = default;
};

// An origin is either a tuple (scheme, host, port) or opaque. Opaque origins
// are only equal to copies of themselves.
class Origin {
public:
    static Origin tuple(std::string scheme, Host host, std::optional<std::uint16_t> port);
    static Origin opaque();

    [[nodiscard]] bool is_opaque() const { return m_opaque_id != 0; }
    [[nodiscard]] const std::string& scheme() const { return m_scheme; }
    [[nodiscard]] const Host& host() const { return m_host; }
    [[nodiscard]] std::optional<std::uint16_t> port() const { return m_port; }

    // "null" for an opaque origin, else scheme "://" host [":" port].
    [[nodiscard]] std::string serialize() const;
    // Same origin per the standard.
    bool operator==(const Origin& other) const;

private:
    std::uint64_t m_opaque_id = 0;
    std::string m_scheme;
    Host m_host;
    std::optional<std::uint16_t> m_port;
};

class Url {
public:
    // Basic URL parser on input against an optional base.
    [[nodiscard]] static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);
    [[nodiscard]] static std::optional<Url> parse(std::string_view input, std::string_view base);

    // Raw components, as the standard stores them.
    [[nodiscard]] const std::string& scheme() const { return m_scheme; }  // without ':'
    [[nodiscard]] const std::string& username() const { return m_username; }
    [[nodiscard]] const std::string& password() const { return m_password; }
    [[nodiscard]] const std::optional<Host>& host() const { return m_host; }
    [[nodiscard]] std::optional<std::uint16_t> port() const { return m_port; }
    [[nodiscard]] const std::optional<std::string>& query() const { return m_query; }     // without '?'
    [[nodiscard]] const std::optional<std::string>& fragment() const { return m_fragment; } // without '#'
    [[nodiscard]] bool has_opaque_path() const { return m_opaque_path.has_value(); }       // "cannot be a base"
    [[nodiscard]] bool is_special() const;
    [[nodiscard]] bool includes_credentials() const { return !m_username.empty() || !m_password.empty(); }

    // Serializations and the URL API getters of the standard.
    [[nodiscard]] std::string href() const;  // URL serializer, fragment included
    [[nodiscard]] std::string protocol() const;  // "https:"
    [[nodiscard]] std::string host_string() const;   // host ":" port, "" without host
    [[nodiscard]] std::string hostname() const;
    [[nodiscard]] std::string port_string() const;
    [[nodiscard]] std::string pathname() const;  // URL path serializer
    [[nodiscard]] std::string search() const;    // "" or "?" query (empty query gives "")
    [[nodiscard]] std::string hash() const;      // "" or "#" fragment
    [[nodiscard]] Origin origin() const;

    // Replaces the path with a single empty segment ("/"); only for URLs without an opaque path.
    void set_path_to_root();
    void set_query(std::optional<std::string> query) { m_query = std::move(query); }
    void set_fragment(std::optional<std::string> fragment) { m_fragment = std::move(fragment); }

private:
    friend class Parser;
    std::string m_scheme;
    std::string m_username;
    std::string m_password;
    std::optional<Host> m_host;
    std::optional<std::uint16_t> m_port;
    std::vector<std::string> m_path;            // segments, when the path is not opaque
    std::optional<std::string> m_opaque_path;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};

// Percent-decode a byte sequence.
[[nodiscard]] std::string percent_decode(std::string_view input);

// application/x-www-form-urlencoded parser: name/value pairs, '+' as space, percent-decoded.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view input);

// The standard's "domain to ASCII" (UTS #46 through ICU, non-transitional).
[[nodiscard]] std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict = false);

}  // namespace ruvo::url
