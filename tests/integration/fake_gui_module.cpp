// A stand-in for the window module, for the test of the program's version
// check (test_command_line.py). Built once per variant:
//   FAKE_MODULE_VERSION="x"   exports ruvo_module_version() returning "x";
//   FAKE_MODULE_CURRENT       exports it returning this release;
//   neither                   exports no version at all.
// Its application writes the arguments it was handed, one a line, so that the
// test sees what reaches the module.

#include <cstdio>

#ifdef FAKE_MODULE_CURRENT
#include "config/identity.h"
#endif

#define FAKE_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

#if defined(FAKE_MODULE_VERSION)
FAKE_MODULE_EXPORT const char* ruvo_module_version();
const char* ruvo_module_version() { return FAKE_MODULE_VERSION; }
#elif defined(FAKE_MODULE_CURRENT)
FAKE_MODULE_EXPORT const char* ruvo_module_version();
const char* ruvo_module_version() { return ruvo::config::RELEASE_VERSION.data(); }
#endif

FAKE_MODULE_EXPORT const char* ruvo_display_problem();
const char* ruvo_display_problem() { return nullptr; }

namespace ruvo::commands {
class EarlyProbe;
}

FAKE_MODULE_EXPORT int ruvo_run_application(int argc, char** argv, ruvo::commands::EarlyProbe* early);
int ruvo_run_application(int argc, char** argv, ruvo::commands::EarlyProbe*)
{
    for (int i = 1; i < argc; ++i)
        std::printf("%s\n", argv[i]);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
