#include "url/url.h"

#include <atomic>

#include "url/special_scheme.h"

namespace ruvo::url {

Origin Origin::tuple(std::string scheme, Host host, std::optional<std::uint16_t> port)
{
    Origin origin;
    origin.m_scheme = std::move(scheme);
    origin.m_host = std::move(host);
    origin.m_port = port;
    return origin;
}

Origin Origin::opaque()
{
    // Each opaque origin is distinct from every other one but equal to its copies.
    static std::atomic<std::uint64_t> next_id{1};
    Origin origin;
    origin.m_opaque_id = next_id.fetch_add(1, std::memory_order_relaxed);
    return origin;
}

// HTML Standard, "serialization of an origin".
std::string Origin::serialize() const
{
    if (is_opaque())
        return "null";
    std::string output = m_scheme + "://" + m_host.serialize();
    if (m_port)
        output += ":" + std::to_string(*m_port);
    return output;
}

// HTML Standard, "same origin".
bool Origin::operator==(const Origin& other) const
{
    if (is_opaque() || other.is_opaque())
        return m_opaque_id == other.m_opaque_id;
    return m_scheme == other.m_scheme && m_host == other.m_host && m_port == other.m_port;
}

bool Url::is_special() const { return detail::is_special_scheme(m_scheme); }

// URL Standard, "URL serializing": the URL serializer (without exclude fragment).
std::string Url::href() const
{
    // 1. Let output be url's scheme and U+003A (:) concatenated.
    std::string output = m_scheme + ":";
    // 2. If url's host is non-null:
    if (m_host) {
        output += "//";
        if (includes_credentials()) {
            output += m_username;
            if (!m_password.empty())
                output += ":" + m_password;
            output += "@";
        }
        output += m_host->serialize();
        if (m_port)
            output += ":" + std::to_string(*m_port);
    }
    // 3. If url's host is null, url does not have an opaque path, url's path's size is greater
    //    than 1, and url's path[0] is the empty string, then append U+002F (/) followed by
    //    U+002E (.) to output: without it, the path would read as a host.
    if (!m_host && !m_opaque_path && m_path.size() > 1 && m_path.front().empty())
        output += "/.";
    // 4. Append the result of URL path serializing url to output.
    output += pathname();
    // 5. If url's query is non-null, append U+003F (?), followed by url's query, to output.
    if (m_query)
        output += "?" + *m_query;
    // 6. If url's fragment is non-null, append U+0023 (#), followed by url's fragment, to output.
    if (m_fragment)
        output += "#" + *m_fragment;
    return output;
}

std::string Url::protocol() const { return m_scheme + ":"; }

std::string Url::host_string() const
{
    if (!m_host)
        return {};
    if (!m_port)
        return m_host->serialize();
    return m_host->serialize() + ":" + std::to_string(*m_port);
}

std::string Url::hostname() const { return m_host ? m_host->serialize() : std::string{}; }

std::string Url::port_string() const { return m_port ? std::to_string(*m_port) : std::string{}; }

// URL Standard, "URL path serializer".
std::string Url::pathname() const
{
    if (m_opaque_path)
        return *m_opaque_path;
    std::string output;
    for (const std::string& segment : m_path) {
        output.push_back('/');
        output += segment;
    }
    return output;
}

std::string Url::search() const
{
    if (!m_query || m_query->empty())
        return {};
    return "?" + *m_query;
}

std::string Url::hash() const
{
    if (!m_fragment || m_fragment->empty())
        return {};
    return "#" + *m_fragment;
}

// URL Standard, "Origin": a URL's origin.
Origin Url::origin() const
{
    if (m_scheme == "blob") {
        // The origin of the URL in the path, when it is an http(s) URL.
        const std::optional<Url> path_url = parse(pathname());
        if (path_url && (path_url->scheme() == "http" || path_url->scheme() == "https"))
            return path_url->origin();
        return Origin::opaque();
    }
    if (m_scheme == "ftp" || m_scheme == "http" || m_scheme == "https" || m_scheme == "ws" || m_scheme == "wss")
        return Origin::tuple(m_scheme, m_host.value_or(Host{}), m_port);
    // "file" origins are left to implementations: opaque here, as in browsers.
    return Origin::opaque();
}

void Url::set_path_to_root()
{
    if (m_opaque_path)
        return;
    m_path.assign(1, std::string{});
}

}  // namespace ruvo::url
