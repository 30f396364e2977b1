#pragma once

#include <string>
#include <vector>

namespace ruvo::cli {

// `ruvo --probe ADDRESS [--timeout SECONDS]`: the probe's record as one JSON
// line. Exit status 0 when the server fully works, 1 otherwise, 2 for bad
// arguments.
int probe_command(const std::vector<std::string>& arguments);

}  // namespace ruvo::cli
