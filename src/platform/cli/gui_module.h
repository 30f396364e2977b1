#pragma once

namespace ruvo::cli {

// Loads the window module (beside the program in a build tree, else where it
// is installed) and runs the application; a French message and 1 when the
// module cannot be loaded.
int run_windowed_application(int argc, char** argv);

}  // namespace ruvo::cli
