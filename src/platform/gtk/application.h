#pragma once

namespace ruvo::gtk {

// Runs the GTK application until its last window closes; returns the exit status.
int run_application(int argc, char** argv);

}  // namespace ruvo::gtk
