#include "address/server_address.h"

#include "common/utf8.h"

namespace ruvo::address {

Result<url::Url> normalize_server_address(std::string_view text)
{
    std::string_view trimmed = utf8::trim_white_space(text);
    if (trimmed.empty())
        return Failure{std::string(MESSAGE_EMPTY_ADDRESS), FailureKind::InvalidInput};

    // Only a text without any "://" gets the scheme; no other is ever added.
    std::string input = trimmed.find("://") == std::string_view::npos ? "https://" + std::string(trimmed)
                                                                       : std::string(trimmed);

    auto parsed = url::Url::parse(input);
    if (!parsed)
        return Failure{std::string(MESSAGE_INVALID_ADDRESS), FailureKind::InvalidInput};

    const url::Url& address = *parsed;
    bool plain_https = address.scheme() == "https" && address.host().has_value() && address.username().empty()
        && address.password().empty() && !address.query().has_value() && !address.fragment().has_value();
    if (!plain_https)
        return Failure{std::string(MESSAGE_NOT_PLAIN_HTTPS), FailureKind::InvalidInput};

    parsed->set_path_to_root();
    return std::move(*parsed);
}

Result<url::Url> active_server_address(std::string_view active)
{
    if (active.empty())
        return Failure{std::string(MESSAGE_NO_SERVER), FailureKind::NotFound};
    return normalize_server_address(active);
}

bool is_canonical_server_address(std::string_view text)
{
    auto normalized = normalize_server_address(text);
    return normalized && normalized->href() == text;
}

std::string default_server_label(const url::Url& address)
{
    if (!address.host())
        return address.href();
    std::string label = address.host()->serialize();
    if (auto port = address.port())
        label += ":" + std::to_string(*port);
    return label;
}

}  // namespace ruvo::address
