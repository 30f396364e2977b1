#include <cstddef>

#include "common/utf8.h"
#include "url/code_points.h"
#include "url/host_parser.h"
#include "url/percent_encoding.h"
#include "url/special_scheme.h"
#include "url/url.h"

namespace ruvo::url {

namespace {

using namespace detail;

constexpr int END_OF_INPUT = -1;  // the standard's EOF code point

// A Windows drive letter: an ASCII alpha followed by ':' or '|'; normalized with ':'.
bool is_windows_drive_letter(std::string_view text)
{
    return text.size() == 2 && is_ascii_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view text)
{
    return is_windows_drive_letter(text) && text[1] == ':';
}

// "starts with a Windows drive letter": a drive letter alone or followed by '/', '\', '?' or '#'.
bool starts_with_windows_drive_letter(std::string_view text)
{
    if (text.size() < 2 || !is_windows_drive_letter(text.substr(0, 2)))
        return false;
    if (text.size() == 2)
        return true;
    const char third = text[2];
    return third == '/' || third == '\\' || third == '?' || third == '#';
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (to_ascii_lower(a[i]) != to_ascii_lower(b[i]))
            return false;
    }
    return true;
}

bool is_single_dot_segment(std::string_view segment)
{
    return segment == "." || equals_ignoring_ascii_case(segment, "%2e");
}

bool is_double_dot_segment(std::string_view segment)
{
    return segment == ".." || equals_ignoring_ascii_case(segment, ".%2e")
        || equals_ignoring_ascii_case(segment, "%2e.") || equals_ignoring_ascii_case(segment, "%2e%2e");
}

// The input the basic URL parser walks: UTF-8 decoded (invalid bytes become
// U+FFFD, as when a byte string becomes a scalar value string), leading and
// trailing C0 control or space removed, then every ASCII tab or newline removed.
std::string prepare_input(std::string_view raw)
{
    const std::string decoded = utf8::decode_without_bom(raw);
    std::string_view trimmed = decoded;
    while (!trimmed.empty() && is_c0_control_or_space(trimmed.front()))
        trimmed.remove_prefix(1);
    while (!trimmed.empty() && is_c0_control_or_space(trimmed.back()))
        trimmed.remove_suffix(1);
    std::string input;
    input.reserve(trimmed.size());
    for (const char c : trimmed) {
        if (!is_ascii_tab_or_newline(c))
            input.push_back(c);
    }
    return input;
}

}  // namespace

// URL Standard, "URL parsing": the basic URL parser, without state override
// (nothing here sets a single component through the parser). Validation
// errors that do not cause failure are not reported.
class Parser {
public:
    Parser(std::string input, const Url* base) : m_input(std::move(input)), m_base(base) {}

    std::optional<Url> run()
    {
        while (true) {
            const bool ok = run_state();
            if (!ok)
                return std::nullopt;
            if (m_pointer >= size())
                return std::move(m_url);
            ++m_pointer;
        }
    }

private:
    enum class State {
        SchemeStart,
        Scheme,
        NoScheme,
        SpecialRelativeOrAuthority,
        PathOrAuthority,
        Relative,
        RelativeSlash,
        SpecialAuthoritySlashes,
        SpecialAuthorityIgnoreSlashes,
        Authority,
        Host,
        Port,
        File,
        FileSlash,
        FileHost,
        PathStart,
        Path,
        OpaquePath,
        Query,
        Fragment,
    };

    [[nodiscard]] std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(m_input.size()); }

    // c: the code point (here, byte) the pointer points to, or END_OF_INPUT.
    [[nodiscard]] int c() const
    {
        return m_pointer >= 0 && m_pointer < size() ? static_cast<unsigned char>(m_input[m_pointer]) : END_OF_INPUT;
    }

    // remaining: the code points after c.
    [[nodiscard]] std::string_view remaining() const
    {
        const std::ptrdiff_t start = m_pointer + 1;
        if (start >= size())
            return {};
        return std::string_view(m_input).substr(static_cast<std::size_t>(start));
    }

    // The input from the pointer on ("the code point substring from pointer to the end of input").
    [[nodiscard]] std::string_view from_pointer() const
    {
        if (m_pointer >= size())
            return {};
        return std::string_view(m_input).substr(static_cast<std::size_t>(m_pointer));
    }

    [[nodiscard]] bool url_is_special() const { return is_special_scheme(m_url.m_scheme); }

    // "shorten a URL's path".
    void shorten_path()
    {
        auto& path = m_url.m_path;
        if (m_url.m_scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0]))
            return;
        if (!path.empty())
            path.pop_back();
    }

    bool run_state()
    {
        switch (m_state) {
        case State::SchemeStart: return scheme_start_state();
        case State::Scheme: return scheme_state();
        case State::NoScheme: return no_scheme_state();
        case State::SpecialRelativeOrAuthority: return special_relative_or_authority_state();
        case State::PathOrAuthority: return path_or_authority_state();
        case State::Relative: return relative_state();
        case State::RelativeSlash: return relative_slash_state();
        case State::SpecialAuthoritySlashes: return special_authority_slashes_state();
        case State::SpecialAuthorityIgnoreSlashes: return special_authority_ignore_slashes_state();
        case State::Authority: return authority_state();
        case State::Host: return host_state();
        case State::Port: return port_state();
        case State::File: return file_state();
        case State::FileSlash: return file_slash_state();
        case State::FileHost: return file_host_state();
        case State::PathStart: return path_start_state();
        case State::Path: return path_state();
        case State::OpaquePath: return opaque_path_state();
        case State::Query: return query_state();
        case State::Fragment: return fragment_state();
        }
        return false;
    }

    // scheme start state
    bool scheme_start_state()
    {
        // 1. If c is an ASCII alpha, append c, lowercased, to buffer, and set state to scheme state.
        if (c() != END_OF_INPUT && is_ascii_alpha(static_cast<char>(c()))) {
            m_buffer.push_back(to_ascii_lower(static_cast<char>(c())));
            m_state = State::Scheme;
            return true;
        }
        // 2. Otherwise, if state override is not given, set state to no scheme state and decrease pointer by 1.
        m_state = State::NoScheme;
        --m_pointer;
        return true;
    }

    // scheme state
    bool scheme_state()
    {
        const int cp = c();
        // 1. If c is an ASCII alphanumeric, U+002B (+), U+002D (-), or U+002E (.), append c, lowercased, to buffer.
        if (cp != END_OF_INPUT && (is_ascii_alphanumeric(static_cast<char>(cp)) || cp == '+' || cp == '-' || cp == '.')) {
            m_buffer.push_back(to_ascii_lower(static_cast<char>(cp)));
            return true;
        }
        // 2. Otherwise, if c is U+003A (:), then:
        if (cp == ':') {
            // 2. Set url's scheme to buffer.
            m_url.m_scheme = std::move(m_buffer);
            // 4. Set buffer to the empty string.
            m_buffer.clear();
            // 5. If url's scheme is "file", then set state to file state.
            if (m_url.m_scheme == "file") {
                m_state = State::File;
            } else if (url_is_special() && m_base && m_base->m_scheme == m_url.m_scheme) {
                // 6. Otherwise, if url is special, base is non-null, and base's scheme is url's scheme:
                //    set state to special relative or authority state.
                m_state = State::SpecialRelativeOrAuthority;
            } else if (url_is_special()) {
                // 7. Otherwise, if url is special, set state to special authority slashes state.
                m_state = State::SpecialAuthoritySlashes;
            } else if (remaining().starts_with('/')) {
                // 8. Otherwise, if remaining starts with an U+002F (/), set state to path or authority
                //    state and increase pointer by 1.
                m_state = State::PathOrAuthority;
                ++m_pointer;
            } else {
                // 9. Otherwise, set url's path to the empty string and set state to opaque path state.
                m_url.m_opaque_path = std::string{};
                m_state = State::OpaquePath;
            }
            return true;
        }
        // 3. Otherwise, if state override is not given, set buffer to the empty string, state to
        //    no scheme state, and start over (from the first code point in input).
        m_buffer.clear();
        m_state = State::NoScheme;
        m_pointer = -1;
        return true;
    }

    // no scheme state
    bool no_scheme_state()
    {
        // 1. If base is null, or base has an opaque path and c is not U+0023 (#),
        //    missing-scheme-non-relative-URL validation error, return failure.
        if (!m_base || (m_base->m_opaque_path && c() != '#'))
            return false;
        // 2. Otherwise, if base has an opaque path and c is U+0023 (#), set url's scheme to base's
        //    scheme, url's path to base's path, url's query to base's query, url's fragment to the
        //    empty string, and set state to fragment state.
        if (m_base->m_opaque_path && c() == '#') {
            m_url.m_scheme = m_base->m_scheme;
            m_url.m_opaque_path = m_base->m_opaque_path;
            m_url.m_query = m_base->m_query;
            m_url.m_fragment = std::string{};
            m_state = State::Fragment;
            return true;
        }
        // 3. Otherwise, if base's scheme is not "file", set state to relative state and decrease pointer by 1.
        // 4. Otherwise, set state to file state and decrease pointer by 1.
        m_state = m_base->m_scheme != "file" ? State::Relative : State::File;
        --m_pointer;
        return true;
    }

    // special relative or authority state
    bool special_relative_or_authority_state()
    {
        // 1. If c is U+002F (/) and remaining starts with U+002F (/), then set state to special
        //    authority ignore slashes state and increase pointer by 1.
        if (c() == '/' && remaining().starts_with('/')) {
            m_state = State::SpecialAuthorityIgnoreSlashes;
            ++m_pointer;
            return true;
        }
        // 2. Otherwise, special-scheme-missing-following-solidus validation error, set state to
        //    relative state and decrease pointer by 1.
        m_state = State::Relative;
        --m_pointer;
        return true;
    }

    // path or authority state
    bool path_or_authority_state()
    {
        // 1. If c is U+002F (/), then set state to authority state.
        if (c() == '/') {
            m_state = State::Authority;
            return true;
        }
        // 2. Otherwise, set state to path state, and decrease pointer by 1.
        m_state = State::Path;
        --m_pointer;
        return true;
    }

    // relative state
    bool relative_state()
    {
        // 2. Set url's scheme to base's scheme.
        m_url.m_scheme = m_base->m_scheme;
        // 3. If c is U+002F (/), then set state to relative slash state.
        // 4. Otherwise, if url is special and c is U+005C (\), invalid-reverse-solidus validation
        //    error, set state to relative slash state.
        if (c() == '/' || (url_is_special() && c() == '\\')) {
            m_state = State::RelativeSlash;
            return true;
        }
        // 5. Otherwise:
        // 1. Set url's username to base's username, url's password to base's password, url's host
        //    to base's host, url's port to base's port, url's path to a clone of base's path, and
        //    url's query to base's query.
        m_url.m_username = m_base->m_username;
        m_url.m_password = m_base->m_password;
        m_url.m_host = m_base->m_host;
        m_url.m_port = m_base->m_port;
        m_url.m_path = m_base->m_path;
        m_url.m_query = m_base->m_query;
        if (c() == '?') {
            // 2. If c is U+003F (?), then set url's query to the empty string, and state to query state.
            m_url.m_query = std::string{};
            m_state = State::Query;
        } else if (c() == '#') {
            // 3. Otherwise, if c is U+0023 (#), set url's fragment to the empty string and state to fragment state.
            m_url.m_fragment = std::string{};
            m_state = State::Fragment;
        } else if (c() != END_OF_INPUT) {
            // 4. Otherwise, if c is not the EOF code point: set url's query to null, shorten url's
            //    path, set state to path state and decrease pointer by 1.
            m_url.m_query.reset();
            shorten_path();
            m_state = State::Path;
            --m_pointer;
        }
        return true;
    }

    // relative slash state
    bool relative_slash_state()
    {
        // 1. If url is special and c is U+002F (/) or U+005C (\), then set state to special
        //    authority ignore slashes state.
        if (url_is_special() && (c() == '/' || c() == '\\')) {
            m_state = State::SpecialAuthorityIgnoreSlashes;
            return true;
        }
        // 2. Otherwise, if c is U+002F (/), then set state to authority state.
        if (c() == '/') {
            m_state = State::Authority;
            return true;
        }
        // 3. Otherwise, set url's username to base's username, url's password to base's password,
        //    url's host to base's host, url's port to base's port, state to path state, and then,
        //    decrease pointer by 1.
        m_url.m_username = m_base->m_username;
        m_url.m_password = m_base->m_password;
        m_url.m_host = m_base->m_host;
        m_url.m_port = m_base->m_port;
        m_state = State::Path;
        --m_pointer;
        return true;
    }

    // special authority slashes state
    bool special_authority_slashes_state()
    {
        // 1. If c is U+002F (/) and remaining starts with U+002F (/), then set state to special
        //    authority ignore slashes state and increase pointer by 1.
        if (c() == '/' && remaining().starts_with('/')) {
            m_state = State::SpecialAuthorityIgnoreSlashes;
            ++m_pointer;
            return true;
        }
        // 2. Otherwise, special-scheme-missing-following-solidus validation error, set state to
        //    special authority ignore slashes state and decrease pointer by 1.
        m_state = State::SpecialAuthorityIgnoreSlashes;
        --m_pointer;
        return true;
    }

    // special authority ignore slashes state
    bool special_authority_ignore_slashes_state()
    {
        // 1. If c is neither U+002F (/) nor U+005C (\), then set state to authority state and decrease pointer by 1.
        // 2. Otherwise, special-scheme-missing-following-solidus validation error.
        if (c() != '/' && c() != '\\') {
            m_state = State::Authority;
            --m_pointer;
        }
        return true;
    }

    // authority state
    bool authority_state()
    {
        const int cp = c();
        // 1. If c is U+0040 (@), then:
        if (cp == '@') {
            // 2. If atSignSeen is true, then prepend "%40" to buffer.
            if (m_at_sign_seen)
                m_buffer.insert(0, "%40");
            // 3. Set atSignSeen to true.
            m_at_sign_seen = true;
            // 4. For each codePoint in buffer: the first ':' separates username from password;
            //    every other code point is percent-encoded with the userinfo percent-encode set.
            for (const char code_point : m_buffer) {
                if (code_point == ':' && !m_password_token_seen) {
                    m_password_token_seen = true;
                    continue;
                }
                std::string& target = m_password_token_seen ? m_url.m_password : m_url.m_username;
                append_percent_encoded(target, std::string_view(&code_point, 1), EncodeSet::Userinfo);
            }
            // 5. Set buffer to the empty string.
            m_buffer.clear();
            return true;
        }
        // 2. Otherwise, if c is the EOF code point, U+002F (/), U+003F (?), or U+0023 (#), or url
        //    is special and c is U+005C (\), then:
        if (cp == END_OF_INPUT || cp == '/' || cp == '?' || cp == '#' || (url_is_special() && cp == '\\')) {
            // 1. If atSignSeen is true and buffer is the empty string, host-missing validation error, return failure.
            if (m_at_sign_seen && m_buffer.empty())
                return false;
            // 2. Decrease pointer by buffer's code point length + 1, set buffer to the empty string,
            //    and set state to host state.
            m_pointer -= static_cast<std::ptrdiff_t>(m_buffer.size()) + 1;
            m_buffer.clear();
            m_state = State::Host;
            return true;
        }
        // 3. Otherwise, append c to buffer.
        m_buffer.push_back(static_cast<char>(cp));
        return true;
    }

    // host state and hostname state
    bool host_state()
    {
        const int cp = c();
        // 2. Otherwise, if c is U+003A (:) and insideBrackets is false, then:
        if (cp == ':' && !m_inside_brackets) {
            // 1. If buffer is the empty string, host-missing validation error, return failure.
            if (m_buffer.empty())
                return false;
            // 3. Let host be the result of host parsing buffer with url is not special.
            std::optional<Host> host = parse_host(m_buffer, url_is_special() ? HostSyntax::Domain : HostSyntax::Opaque);
            // 4. If host is failure, then return failure.
            if (!host)
                return false;
            // 5. Set url's host to host, buffer to the empty string, and state to port state.
            m_url.m_host = std::move(host);
            m_buffer.clear();
            m_state = State::Port;
            return true;
        }
        // 3. Otherwise, if one of the following is true: c is the EOF code point, U+002F (/),
        //    U+003F (?), or U+0023 (#); url is special and c is U+005C (\); then decrease pointer by 1, and:
        if (cp == END_OF_INPUT || cp == '/' || cp == '?' || cp == '#' || (url_is_special() && cp == '\\')) {
            --m_pointer;
            // 1. If url is special and buffer is the empty string, host-missing validation error, return failure.
            if (url_is_special() && m_buffer.empty())
                return false;
            // 3. Let host be the result of host parsing buffer with url is not special.
            //    (A non-special URL's empty buffer is the empty host.)
            std::optional<Host> host = m_buffer.empty()
                ? std::optional<Host>(Host{})
                : parse_host(m_buffer, url_is_special() ? HostSyntax::Domain : HostSyntax::Opaque);
            // 4. If host is failure, then return failure.
            if (!host)
                return false;
            // 5. Set url's host to host, buffer to the empty string, and state to path start state.
            m_url.m_host = std::move(host);
            m_buffer.clear();
            m_state = State::PathStart;
            return true;
        }
        // 4. Otherwise: track brackets, so that an IPv6 address's ':' is not a port separator,
        //    and append c to buffer.
        if (cp == '[')
            m_inside_brackets = true;
        if (cp == ']')
            m_inside_brackets = false;
        m_buffer.push_back(static_cast<char>(cp));
        return true;
    }

    // port state
    bool port_state()
    {
        const int cp = c();
        // 1. If c is an ASCII digit, append c to buffer.
        if (cp != END_OF_INPUT && is_ascii_digit(static_cast<char>(cp))) {
            m_buffer.push_back(static_cast<char>(cp));
            return true;
        }
        // 2. Otherwise, if one of the following is true: c is the EOF code point, U+002F (/),
        //    U+003F (?), or U+0023 (#); url is special and c is U+005C (\); then:
        if (cp == END_OF_INPUT || cp == '/' || cp == '?' || cp == '#' || (url_is_special() && cp == '\\')) {
            // 1. If buffer is not the empty string, then:
            if (!m_buffer.empty()) {
                // 1. Let port be the mathematical integer value that is represented by buffer in
                //    radix-10 using ASCII digits for digits with values 0 through 9.
                // 2. If port is greater than 2^16 − 1, port-out-of-range validation error, return failure.
                std::uint32_t port = 0;
                for (const char digit : m_buffer) {
                    port = port * 10 + static_cast<std::uint32_t>(digit - '0');
                    if (port > 65535)
                        return false;
                }
                // 3. Set url's port to null, if port is url's scheme's default port; otherwise to port.
                const auto value = static_cast<std::uint16_t>(port);
                if (default_port(m_url.m_scheme) == value)
                    m_url.m_port.reset();
                else
                    m_url.m_port = value;
                // 4. Set buffer to the empty string.
                m_buffer.clear();
            }
            // 3. Set state to path start state and decrease pointer by 1.
            m_state = State::PathStart;
            --m_pointer;
            return true;
        }
        // 3. Otherwise, port-invalid validation error, return failure.
        return false;
    }

    // file state
    bool file_state()
    {
        // 1. Set url's scheme to "file".
        m_url.m_scheme = "file";
        // 2. Set url's host to the empty string.
        m_url.m_host = Host{};
        // 3. If c is U+002F (/) or U+005C (\), then set state to file slash state.
        if (c() == '/' || c() == '\\') {
            m_state = State::FileSlash;
            return true;
        }
        // 4. Otherwise, if base is non-null and base's scheme is "file":
        if (m_base && m_base->m_scheme == "file") {
            // 1. Set url's host to base's host, url's path to a clone of base's path, and url's query to base's query.
            m_url.m_host = m_base->m_host;
            m_url.m_path = m_base->m_path;
            m_url.m_query = m_base->m_query;
            if (c() == '?') {
                // 2. If c is U+003F (?), then set url's query to the empty string and state to query state.
                m_url.m_query = std::string{};
                m_state = State::Query;
            } else if (c() == '#') {
                // 3. Otherwise, if c is U+0023 (#), set url's fragment to the empty string and state to fragment state.
                m_url.m_fragment = std::string{};
                m_state = State::Fragment;
            } else if (c() != END_OF_INPUT) {
                // 4. Otherwise, if c is not the EOF code point:
                // 1. Set url's query to null.
                m_url.m_query.reset();
                // 2. If the code point substring from pointer to the end of input does not start
                //    with a Windows drive letter, then shorten url's path.
                // 3. Otherwise: file-invalid-Windows-drive-letter validation error, set url's path to « ».
                if (!starts_with_windows_drive_letter(from_pointer()))
                    shorten_path();
                else
                    m_url.m_path.clear();
                // 4. Set state to path state and decrease pointer by 1.
                m_state = State::Path;
                --m_pointer;
            }
            return true;
        }
        // 5. Otherwise, set state to path state, and decrease pointer by 1.
        m_state = State::Path;
        --m_pointer;
        return true;
    }

    // file slash state
    bool file_slash_state()
    {
        // 1. If c is U+002F (/) or U+005C (\), then set state to file host state.
        if (c() == '/' || c() == '\\') {
            m_state = State::FileHost;
            return true;
        }
        // 2. Otherwise:
        // 1. If base is non-null and base's scheme is "file", then:
        if (m_base && m_base->m_scheme == "file") {
            // 1. Set url's host to base's host.
            m_url.m_host = m_base->m_host;
            // 2. If the code point substring from pointer to the end of input does not start with
            //    a Windows drive letter and base's path[0] is a normalized Windows drive letter,
            //    then append base's path[0] to url's path.
            if (!starts_with_windows_drive_letter(from_pointer()) && !m_base->m_path.empty()
                && is_normalized_windows_drive_letter(m_base->m_path[0]))
                m_url.m_path.push_back(m_base->m_path[0]);
        }
        // 2. Set state to path state, and decrease pointer by 1.
        m_state = State::Path;
        --m_pointer;
        return true;
    }

    // file host state
    bool file_host_state()
    {
        const int cp = c();
        // 1. If c is the EOF code point, U+002F (/), U+005C (\), U+003F (?), or U+0023 (#), then
        //    decrease pointer by 1 and then:
        if (cp == END_OF_INPUT || cp == '/' || cp == '\\' || cp == '?' || cp == '#') {
            --m_pointer;
            if (is_windows_drive_letter(m_buffer)) {
                // 1. If state override is not given and buffer is a Windows drive letter,
                //    file-invalid-Windows-drive-letter-host validation error, set state to path state.
                //    (buffer is not reset: the path state uses it.)
                m_state = State::Path;
            } else if (m_buffer.empty()) {
                // 2. Otherwise, if buffer is the empty string: set url's host to the empty string
                //    and state to path start state.
                m_url.m_host = Host{};
                m_state = State::PathStart;
            } else {
                // 3. Otherwise, run these steps:
                // 1. Let host be the result of host parsing buffer with url is not special.
                std::optional<Host> host = parse_host(m_buffer, HostSyntax::Domain);
                // 2. If host is failure, then return failure.
                if (!host)
                    return false;
                // 3. If host is "localhost", then set host to the empty string.
                if (host->kind == HostKind::Domain && host->name == "localhost")
                    host = Host{};
                // 4. Set url's host to host.
                m_url.m_host = std::move(host);
                // 6. Set buffer to the empty string and state to path start state.
                m_buffer.clear();
                m_state = State::PathStart;
            }
            return true;
        }
        // 2. Otherwise, append c to buffer.
        m_buffer.push_back(static_cast<char>(cp));
        return true;
    }

    // path start state
    bool path_start_state()
    {
        const int cp = c();
        // 1. If url is special, then: set state to path state; if c is neither U+002F (/) nor
        //    U+005C (\), then decrease pointer by 1.
        if (url_is_special()) {
            m_state = State::Path;
            if (cp != '/' && cp != '\\')
                --m_pointer;
        } else if (cp == '?') {
            // 2. Otherwise, if state override is not given and c is U+003F (?), set url's query to
            //    the empty string and state to query state.
            m_url.m_query = std::string{};
            m_state = State::Query;
        } else if (cp == '#') {
            // 3. Otherwise, if state override is not given and c is U+0023 (#), set url's fragment
            //    to the empty string and state to fragment state.
            m_url.m_fragment = std::string{};
            m_state = State::Fragment;
        } else if (cp != END_OF_INPUT) {
            // 4. Otherwise, if c is not the EOF code point: set state to path state; if c is not
            //    U+002F (/), then decrease pointer by 1.
            m_state = State::Path;
            if (cp != '/')
                --m_pointer;
        }
        return true;
    }

    // path state
    bool path_state()
    {
        const int cp = c();
        const bool is_separator = cp == '/' || (url_is_special() && cp == '\\');
        // 1. If one of the following is true: c is the EOF code point or U+002F (/); url is special
        //    and c is U+005C (\); state override is not given and c is U+003F (?) or U+0023 (#); then:
        if (cp == END_OF_INPUT || is_separator || cp == '?' || cp == '#') {
            if (is_double_dot_segment(m_buffer)) {
                // 2. If buffer is a double-dot URL path segment, then: shorten url's path; if
                //    neither c is U+002F (/), nor url is special and c is U+005C (\), append the
                //    empty string to url's path.
                shorten_path();
                if (!is_separator)
                    m_url.m_path.emplace_back();
            } else if (is_single_dot_segment(m_buffer)) {
                // 3. Otherwise, if buffer is a single-dot URL path segment and if neither c is
                //    U+002F (/), nor url is special and c is U+005C (\), append the empty string to url's path.
                if (!is_separator)
                    m_url.m_path.emplace_back();
            } else {
                // 4. Otherwise, if buffer is not a single-dot URL path segment, then:
                // 1. If url's scheme is "file", url's path is empty, and buffer is a Windows drive
                //    letter, then replace the second code point in buffer with U+003A (:).
                if (m_url.m_scheme == "file" && m_url.m_path.empty() && is_windows_drive_letter(m_buffer))
                    m_buffer[1] = ':';
                // 2. Append buffer to url's path.
                m_url.m_path.push_back(m_buffer);
            }
            // 5. Set buffer to the empty string.
            m_buffer.clear();
            if (cp == '?') {
                // 6. If c is U+003F (?), then set url's query to the empty string and state to query state.
                m_url.m_query = std::string{};
                m_state = State::Query;
            } else if (cp == '#') {
                // 7. If c is U+0023 (#), then set url's fragment to the empty string and state to fragment state.
                m_url.m_fragment = std::string{};
                m_state = State::Fragment;
            }
            return true;
        }
        // 2. Otherwise: UTF-8 percent-encode c using the path percent-encode set and append the result to buffer.
        const char byte = static_cast<char>(cp);
        append_percent_encoded(m_buffer, std::string_view(&byte, 1), EncodeSet::Path);
        return true;
    }

    // opaque path state
    bool opaque_path_state()
    {
        const int cp = c();
        std::string& path = *m_url.m_opaque_path;
        if (cp == '?') {
            // 1. If c is U+003F (?), then set url's query to the empty string and state to query state.
            m_url.m_query = std::string{};
            m_state = State::Query;
        } else if (cp == '#') {
            // 2. Otherwise, if c is U+0023 (#), then set url's fragment to the empty string and state to fragment state.
            m_url.m_fragment = std::string{};
            m_state = State::Fragment;
        } else if (cp == ' ') {
            // 3. Otherwise, if c is U+0020 SPACE: if remaining starts with U+003F (?) or U+0023 (#),
            //    then append "%20" to url's path; otherwise, append U+0020 SPACE to url's path.
            //    (An opaque path never ends in a space, so that it serializes back to itself.)
            const std::string_view rest = remaining();
            path += rest.starts_with('?') || rest.starts_with('#') ? "%20" : " ";
        } else if (cp != END_OF_INPUT) {
            // 4. Otherwise, if c is not the EOF code point: UTF-8 percent-encode c using the C0
            //    control percent-encode set and append the result to url's path.
            const char byte = static_cast<char>(cp);
            append_percent_encoded(path, std::string_view(&byte, 1), EncodeSet::C0Control);
        }
        return true;
    }

    // query state (the encoding is always UTF-8, so each code point is
    // percent-encoded as it comes rather than from a buffer at the end)
    bool query_state()
    {
        const int cp = c();
        // 2. If state override is not given and c is U+0023 (#), set url's fragment to the empty
        //    string and state to fragment state.
        if (cp == '#') {
            m_url.m_fragment = std::string{};
            m_state = State::Fragment;
            return true;
        }
        // 3. Otherwise, if c is not the EOF code point: percent-encode with the special-query
        //    percent-encode set if url is special, the query percent-encode set otherwise.
        if (cp != END_OF_INPUT) {
            const char byte = static_cast<char>(cp);
            append_percent_encoded(*m_url.m_query, std::string_view(&byte, 1),
                url_is_special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
        }
        return true;
    }

    // fragment state
    bool fragment_state()
    {
        // 1. If c is not the EOF code point: UTF-8 percent-encode c using the fragment
        //    percent-encode set and append the result to url's fragment.
        const int cp = c();
        if (cp != END_OF_INPUT) {
            const char byte = static_cast<char>(cp);
            append_percent_encoded(*m_url.m_fragment, std::string_view(&byte, 1), EncodeSet::Fragment);
        }
        return true;
    }

    std::string m_input;
    const Url* m_base;
    Url m_url;
    State m_state = State::SchemeStart;
    std::string m_buffer;
    bool m_at_sign_seen = false;
    bool m_inside_brackets = false;
    bool m_password_token_seen = false;
    std::ptrdiff_t m_pointer = 0;
};

std::optional<Url> Url::parse(std::string_view input, const Url* base)
{
    return Parser(prepare_input(input), base).run();
}

std::optional<Url> Url::parse(std::string_view input, std::string_view base)
{
    const std::optional<Url> base_url = parse(base);
    if (!base_url)
        return std::nullopt;
    return parse(input, &*base_url);
}

}  // namespace ruvo::url
