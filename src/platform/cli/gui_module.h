#pragma once

namespace ruvo::cli {

// Loads the window module (beside the program in a build tree, else where it
// is installed) and runs the application. A French line on standard error and
// 1 when there is no display to open, when the module cannot be loaded or
// comes from another release, or when the display cannot be reached.
int run_windowed_application(int argc, char** argv);

}  // namespace ruvo::cli
