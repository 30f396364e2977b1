#pragma once

namespace ruvo::commands {
class EarlyProbe;
}

// The window module's one entry point, found by the program with dlsym.
extern "C" __attribute__((visibility("default"))) int ruvo_run_application(int argc, char** argv,
                                                                            ruvo::commands::EarlyProbe* early);
