#pragma once

#include <string_view>

namespace ruvo::gtk {

// Hands a URL to the desktop's default handler (through the portal when
// sandboxed), never through a shell; URLs the policy refuses are dropped.
void open_external(std::string_view serialized_url);

}  // namespace ruvo::gtk
