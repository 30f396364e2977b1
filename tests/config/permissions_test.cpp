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

#include "config/updater.h"

namespace ruvo::config {
namespace {

std::string decode_base64(std::string_view text)
{
    constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=')
            break;
        auto value = ALPHABET.find(c);
        if (value == std::string_view::npos)
            return {};
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

TEST(UpdaterConfiguration, NoEndpointsAndAMinisignPublicKey)
{
    EXPECT_TRUE(UPDATE_ENDPOINTS.empty());
    EXPECT_EQ(UPDATE_PUBLIC_KEY.size(), 152u);
    std::string file = decode_base64(UPDATE_PUBLIC_KEY);
    auto line_break = file.find('\n');
    ASSERT_NE(line_break, std::string::npos);
    EXPECT_TRUE(file.starts_with("untrusted comment: "));
    std::string key = decode_base64(file.substr(line_break + 1, file.find('\n', line_break + 1) - line_break - 1));
    // Signature algorithm "Ed", an 8-byte key id, a 32-byte Ed25519 key.
    ASSERT_EQ(key.size(), 42u);
    EXPECT_EQ(key.substr(0, 2), "Ed");
}

}  // namespace
}  // namespace ruvo::config
