#pragma once

// The page a platform window shows, in French, when its page cannot load.

#include <string>
#include <string_view>

#include "url/url.h"

namespace ruvo::page {

enum class LoadFailure { ConnectionRefused, HostNotFound, TimedOut, Certificate, Other };

[[nodiscard]] std::string_view load_failure_message(LoadFailure failure);

// Fills the page template: {{message}}, {{host}}, {{retry}} (the address that
// failed) and {{settings}} (the server-settings route of `platform_origin`),
// every value escaped for HTML text and attributes; {{tokens}} takes the
// launcher's style sheet of colours and type, as it is (nothing when it could
// close the page's style element).
[[nodiscard]] std::string load_error_page(std::string_view page_template, std::string_view style_tokens,
                                          LoadFailure failure, const url::Url& failing,
                                          const url::Origin& platform_origin);

// &, <, >, " and ' as character references.
[[nodiscard]] std::string escape_html(std::string_view text);

}  // namespace ruvo::page
