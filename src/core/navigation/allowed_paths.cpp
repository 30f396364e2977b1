#include "navigation/allowed_paths.h"

#include "url/url.h"

namespace ruvo::navigation {

namespace {

bool contains_ignoring_case(std::string_view text, std::string_view needle)
{
    for (std::size_t at = 0; at + needle.size() <= text.size(); ++at) {
        bool same = true;
        for (std::size_t i = 0; same && i < needle.size(); ++i) {
            char c = text[at + i];
            same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == needle[i];
        }
        if (same)
            return true;
    }
    return false;
}

// Front ends in front of the platform may decode "%2F" or "%5C" into a
// separator, or read "..;x" as "..": such a segment can climb out of the
// prefix on the server while the URL still starts with it here.
bool segment_may_climb(std::string_view segment)
{
    if (contains_ignoring_case(segment, "%2f") || contains_ignoring_case(segment, "%5c"))
        return true;
    std::string_view before_parameters = segment.substr(0, segment.find(';'));
    if (before_parameters.size() == segment.size())
        return false;
    std::string decoded = url::percent_decode(before_parameters);
    return decoded == "..";
}

bool has_ambiguous_segment(std::string_view path)
{
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        if (segment_may_climb(path.substr(0, slash)))
            return true;
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return false;
}

}  // namespace

bool is_allowed_path(std::string_view path)
{
    if (path == "/")
        return true;
    for (std::string_view prefix : ALLOWED_PATH_PREFIXES) {
        if (path.starts_with(prefix))
            return !has_ambiguous_segment(path);
    }
    return false;
}

}  // namespace ruvo::navigation
