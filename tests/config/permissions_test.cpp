#include <gtest/gtest.h>

#include "config/identity.h"
#include "config/permissions.h"

namespace ruvo::config {
namespace {

TEST(Permissions, OnlyTheLocalSettingsWindowIsGranted)
{
    EXPECT_EQ(granted_command_count(), 92u);
    EXPECT_TRUE(is_shell_command_granted("settings", PageOrigin::Local, "window", "is_focused"));
    EXPECT_TRUE(is_shell_command_granted("settings", PageOrigin::Local, "application", "version"));
    EXPECT_TRUE(is_shell_command_granted("settings", PageOrigin::Local, "window", "internal_toggle_maximize"));

    EXPECT_FALSE(is_shell_command_granted("settings", PageOrigin::Remote, "window", "is_focused"));
    EXPECT_FALSE(is_shell_command_granted("main", PageOrigin::Local, "window", "is_focused"));
    EXPECT_FALSE(is_shell_command_granted("main", PageOrigin::Remote, "application", "name"));
    EXPECT_FALSE(is_shell_command_granted("popup-1", PageOrigin::Remote, "window", "title"));
    // Nothing that moves, resizes, shows, hides, closes or creates a window.
    for (const char* command : {"show", "hide", "close", "set_size", "set_position", "create", "minimize", "destroy"})
        EXPECT_FALSE(is_shell_command_granted("settings", PageOrigin::Local, "window", command)) << command;
    for (const char* module : {"notification", "deep-link", "updater", "shell", "fs"})
        EXPECT_FALSE(is_shell_command_granted("settings", PageOrigin::Local, module, "open")) << module;
}

}  // namespace
}  // namespace ruvo::config
