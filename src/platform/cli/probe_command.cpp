#include "cli/probe_command.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "address/server_address.h"
#include "probe/probe_address.h"

namespace ruvo::cli {

namespace {

constexpr int MAX_TIMEOUT_SECONDS = 300;

int usage()
{
    std::fputs("Usage : ruvo --probe ADRESSE [--timeout SECONDES]\n", stderr);
    return 2;
}

std::optional<int> parse_seconds(const std::string& text)
{
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > MAX_TIMEOUT_SECONDS)
        return std::nullopt;
    return value;
}

}  // namespace

int probe_command(const std::vector<std::string>& arguments)
{
    // arguments: the words after "--probe".
    if (arguments.empty() || arguments.front().starts_with("--"))
        return usage();
    int timeout = probe::ADDRESS_TEST_TIMEOUT_SECONDS;
    if (arguments.size() == 3 && arguments[1] == "--timeout") {
        auto seconds = parse_seconds(arguments[2]);
        if (!seconds)
            return usage();
        timeout = *seconds;
    } else if (arguments.size() != 1) {
        return usage();
    }

    const std::string& address = arguments.front();
    auto server = address::normalize_server_address(address);
    probe::Diagnostic diagnostic = server ? probe::probe_address(*server, timeout)
                                          : probe::failed_diagnostic(address, server.error());
    std::string line = probe::to_json(diagnostic).dump() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    return diagnostic.all_ok() ? 0 : 1;
}

}  // namespace ruvo::cli
