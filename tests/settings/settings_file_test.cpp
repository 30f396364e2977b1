#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "settings/settings_file.h"
#include "settings/settings_json.h"
#include "support/case_name.h"
#include "support/temp_directory.h"

namespace ruvo::settings {
namespace {

using testing_support::TempDirectory;

const char* const EXAMPLE = "https://tavi.example/";

ServerProfile server(std::string url, std::string label = "")
{
    return ServerProfile{std::move(url), std::move(label), 0, 0, 0};
}

// ---- Loading a settings file ----

struct LoadCase {
    const char* name;
    std::string file;
    std::function<Settings()> expected;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadSettingsFile : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadSettingsFile, GivesExpectedRecord)
{
    TempDirectory directory;
    directory.write(SETTINGS_FILE_NAME, GetParam().file);
    EXPECT_EQ(load_settings(directory.path(), std::nullopt), GetParam().expected());
}

Settings defaults() { return default_settings(); }

Settings with(const std::function<void(Settings&)>& change, Settings base = default_settings())
{
    change(base);
    return base;
}

const std::string VALID_SERVER = R"({"url": "https://tavi.example/", "label": "Tavi", "last_ok": 5})";

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadSettingsFile,
    testing::Values(
        LoadCase{"only_empty_servers", R"({"servers": []})", [] { return with([](Settings& s) { s.version = 0; }); }},
        LoadCase{"full_record",
                 R"({"version": 7, "active": "https://b.example:8443/", "auto_open": false, "servers": [)"
                     R"({"url": "https://a.example/", "label": "A", "last_ok": 10, "last_latency_ms": 20, "last_opened": 30},)"
                     R"({"url": "https://b.example:8443/"}],)"
                     R"("window": {"width": 1000.5, "height": 700, "maximized": true, "zoom": 1.25}})",
                 [] {
                     return with([](Settings& s) {
                         s.version = 7;
                         s.active = "https://b.example:8443/";
                         s.auto_open = false;
                         s.servers = {ServerProfile{"https://a.example/", "A", 10, 20, 30}, server("https://b.example:8443/")};
                         s.window = WindowState{1000.5, 700.0, true, 1.25};
                     });
                 }},
        LoadCase{"unknown_keys_skipped_at_every_level",
                 R"({"extra": {"url": 1, "url": 2}, "servers": [{"url": "https://tavi.example/", "x": null}],)"
                     R"( "window": {"width": 900, "height": 700, "theme": "dark"}})",
                 [] {
                     return with([](Settings& s) {
                         s.version = 0;
                         s.servers = {server(EXAMPLE)};
                         s.active = EXAMPLE;
                         s.window = WindowState{900.0, 700.0, false, 1.0};
                     });
                 }},
        LoadCase{"zoom_and_size_clamped", R"({"window": {"width": 500, "height": 9000, "zoom": 3}})",
                 [] {
                     return with([](Settings& s) {
                         s.version = 0;
                         s.window = WindowState{860.0, 4320.0, false, 2.0};
                     });
                 }},
        LoadCase{"low_zoom_and_wide_window_clamped", R"({"window": {"width": 9000.0, "height": 100, "zoom": 0.1}})",
                 [] {
                     return with([](Settings& s) {
                         s.version = 0;
                         s.window = WindowState{7680.0, 640.0, false, 0.5};
                     });
                 }},
        LoadCase{"non_canonical_servers_dropped",
                 R"({"active": "https://Tavi.example/", "servers": [{"url": "https://Tavi.example/"},)"
                     R"( {"url": "https://tavi.example"}, )" + VALID_SERVER + "]}",
                 [] {
                     return with([](Settings& s) {
                         s.version = 0;
                         s.servers = {ServerProfile{EXAMPLE, "Tavi", 5, 0, 0}};
                         s.active = EXAMPLE;
                     });
                 }},
        LoadCase{"active_not_in_list_becomes_first",
                 R"({"active": "https://autre.example/", "servers": [)" + VALID_SERVER + R"(, {"url": "https://b.example/"}]})",
                 [] {
                     return with([](Settings& s) {
                         s.version = 0;
                         s.servers = {ServerProfile{EXAMPLE, "Tavi", 5, 0, 0}, server("https://b.example/")};
                         s.active = EXAMPLE;
                     });
                 }},
        LoadCase{"active_cleared_without_servers", R"({"version": 2, "active": "https://tavi.example/"})",
                 [] { return with([](Settings& s) { s.version = 2; }); }},
        LoadCase{"window_without_height", R"({"servers": [)" + VALID_SERVER + R"(], "window": {"width": 900}})", defaults},
        LoadCase{"server_without_url", R"({"servers": [{"label": "x"}, )" + VALID_SERVER + "]}", defaults},
        LoadCase{"trailing_comma", R"({"servers": [)" + VALID_SERVER + "],}", defaults},
        LoadCase{"duplicated_key", R"({"auto_open": false, "auto_open": false})", defaults},
        LoadCase{"duplicated_server_key", R"({"servers": [{"url": "https://tavi.example/", "url": "https://tavi.example/"}]})",
                 defaults},
        LoadCase{"null_string", R"({"active": null})", defaults},
        LoadCase{"null_window", R"({"window": null})", defaults},
        LoadCase{"negative_version", R"({"version": -1})", defaults},
        LoadCase{"fractional_version", R"({"version": 1.5})", defaults},
        LoadCase{"version_past_32_bits", R"({"version": 4294967296})", defaults},
        LoadCase{"boolean_as_string", R"({"auto_open": "false"})", defaults},
        LoadCase{"latency_as_float", R"({"servers": [{"url": "https://tavi.example/", "last_latency_ms": 1.5}]})", defaults},
        LoadCase{"servers_not_array", R"({"servers": {}})", defaults},
        LoadCase{"top_level_array", "[]", defaults},
        LoadCase{"text_after_value", R"({"version": 3} x)", defaults},
        LoadCase{"two_values", R"({"version": 3}{})", defaults},
        LoadCase{"empty_file", "", defaults},
        LoadCase{"not_utf8", "{\"active\": \"caf\xE9\"}", defaults},
        LoadCase{"white_space_after_value", "{\"version\": 3}\n\t ", [] { return with([](Settings& s) { s.version = 3; }); }}),
    testing_support::CaseName());

// ---- First start and migration ----

TEST(LoadSettings, NothingOnDiskGivesDefaultsAndWritesNothing)
{
    TempDirectory directory;
    Settings loaded = load_settings(directory.path(), std::nullopt);
    EXPECT_EQ(loaded, default_settings());
    EXPECT_EQ(loaded.version, 1u);
    EXPECT_TRUE(loaded.auto_open);
    EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

TEST(LoadSettings, MissingDirectoryGivesDefaults)
{
    TempDirectory directory;
    EXPECT_EQ(load_settings(directory.path() / "absent" / "deeper", std::nullopt), default_settings());
}

TEST(LoadSettings, LegacyFileNamesTheFirstServer)
{
    TempDirectory directory;
    directory.write(LEGACY_FILE_NAME, "Tavi.Example\n");
    Settings loaded = load_settings(directory.path(), std::string("https://env.example"));
    ASSERT_EQ(loaded.servers.size(), 1u);
    EXPECT_EQ(loaded.servers[0], server(EXAMPLE, "tavi.example"));
    EXPECT_EQ(loaded.active, EXAMPLE);
    EXPECT_FALSE(std::filesystem::exists(directory.path() / SETTINGS_FILE_NAME));
    EXPECT_EQ(directory.read(LEGACY_FILE_NAME), "Tavi.Example\n");
}

TEST(LoadSettings, MigrationOnlyWhenNoValidServerIsLeft)
{
    TempDirectory directory;
    directory.write(SETTINGS_FILE_NAME, R"({"servers": [{"url": "https://garde.example/"}]})");
    directory.write(LEGACY_FILE_NAME, "tavi.example");
    Settings loaded = load_settings(directory.path(), std::nullopt);
    ASSERT_EQ(loaded.servers.size(), 1u);
    EXPECT_EQ(loaded.servers[0].url, "https://garde.example/");

    directory.write(SETTINGS_FILE_NAME, R"({"servers": [{"url": "https://Garde.example/"}], "auto_open": false})");
    loaded = load_settings(directory.path(), std::nullopt);
    ASSERT_EQ(loaded.servers.size(), 1u);
    EXPECT_EQ(loaded.servers[0].url, EXAMPLE);
    EXPECT_FALSE(loaded.auto_open);
}

struct MigrationCase {
    const char* name;
    std::optional<std::string> legacy;
    std::optional<std::string> variable;
    std::string expected_active;
    std::string expected_label;
};

void PrintTo(const MigrationCase& c, std::ostream* os) { *os << c.name; }

class Migration : public testing::TestWithParam<MigrationCase> {};

TEST_P(Migration, PicksTheRightSource)
{
    const MigrationCase& c = GetParam();
    TempDirectory directory;
    if (c.legacy)
        directory.write(LEGACY_FILE_NAME, *c.legacy);
    Settings loaded = load_settings(directory.path(), c.variable);
    EXPECT_EQ(loaded.active, c.expected_active);
    if (c.expected_active.empty()) {
        EXPECT_TRUE(loaded.servers.empty());
    } else {
        ASSERT_EQ(loaded.servers.size(), 1u);
        EXPECT_EQ(loaded.servers[0], server(c.expected_active, c.expected_label));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Migration,
    testing::Values(
        MigrationCase{"variable_without_legacy", std::nullopt, " https://env.example:8443/ruvo ", "https://env.example:8443/",
                      "env.example:8443"},
        MigrationCase{"invalid_legacy_does_not_fall_back", "http://tavi.example", "env.example", "", ""},
        MigrationCase{"empty_legacy_does_not_fall_back", "", "env.example", "", ""},
        MigrationCase{"unreadable_legacy_falls_back", std::string("caf\xE9"), "env.example", "https://env.example/",
                      "env.example"},
        MigrationCase{"invalid_variable", std::nullopt, "tavi.example/?x", "", ""},
        MigrationCase{"nothing", std::nullopt, std::nullopt, "", ""}),
    testing_support::CaseName());

TEST(LoadSettings, ReadsTheProcessEnvironment)
{
    TempDirectory directory;
    ::setenv("TAVI_APP_URL", "env.example", 1);
    Settings loaded = load_settings(directory.path());
    ::unsetenv("TAVI_APP_URL");
    EXPECT_EQ(loaded.active, "https://env.example/");
}

// ---- Saving ----

TEST(SaveSettings, WritesTheExactLayout)
{
    TempDirectory directory;
    Settings settings;
    settings.active = EXAMPLE;
    settings.servers = {ServerProfile{EXAMPLE, "Tavi \"centre\"\\\n\x01 é", 1700000000, 42, 18446744073709551615u},
                        server("https://b.example:8443/", "b")};
    settings.window = WindowState{1440.0, 920.5, true, 1.1};
    ASSERT_TRUE(save_settings(directory.path(), settings));

    EXPECT_EQ(directory.read(SETTINGS_FILE_NAME),
              "{\n"
              "  \"version\": 1,\n"
              "  \"active\": \"https://tavi.example/\",\n"
              "  \"auto_open\": true,\n"
              "  \"servers\": [\n"
              "    {\n"
              "      \"url\": \"https://tavi.example/\",\n"
              "      \"label\": \"Tavi \\\"centre\\\"\\\\\\n\\u0001 é\",\n"
              "      \"last_ok\": 1700000000,\n"
              "      \"last_latency_ms\": 42,\n"
              "      \"last_opened\": 18446744073709551615\n"
              "    },\n"
              "    {\n"
              "      \"url\": \"https://b.example:8443/\",\n"
              "      \"label\": \"b\",\n"
              "      \"last_ok\": 0,\n"
              "      \"last_latency_ms\": 0,\n"
              "      \"last_opened\": 0\n"
              "    }\n"
              "  ],\n"
              "  \"window\": {\n"
              "    \"width\": 1440.0,\n"
              "    \"height\": 920.5,\n"
              "    \"maximized\": true,\n"
              "    \"zoom\": 1.1\n"
              "  }\n"
              "}");
    // No temporary file is left behind.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{std::string(SETTINGS_FILE_NAME), std::string(LOCK_FILE_NAME)}));
    EXPECT_EQ(load_settings(directory.path(), std::nullopt), settings);
}

TEST(SaveSettings, EmptyServerListAndFloatForms)
{
    Settings settings;
    settings.window = WindowState{860.0, 4320.0, false, 0.5};
    std::string text = serialize_settings(settings);
    EXPECT_NE(text.find("\"servers\": [],\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"width\": 860.0,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"zoom\": 0.5\n"), std::string::npos) << text;

    settings.window.zoom = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(serialize_settings(settings).find("\"zoom\": null\n"), std::string::npos);
    settings.window.zoom = 1.0 / 3.0;
    EXPECT_NE(serialize_settings(settings).find("\"zoom\": 0.3333333333333333\n"), std::string::npos);
}

TEST(SaveSettings, ReplacesTheFileAndCreatesMissingParents)
{
    TempDirectory directory;
    auto nested = directory.path() / "a" / "b";
    Settings settings;
    ASSERT_TRUE(save_settings(nested, settings));
    settings.auto_open = false;
    directory.write("a/b/desktop-settings.json.tmp", "left by an earlier failed save, longer than the new text ...........");
    ASSERT_TRUE(save_settings(nested, settings));
    EXPECT_FALSE(load_settings(nested, std::nullopt).auto_open);
}

TEST(SaveSettings, ReportsADirectoryThatCannotBeCreated)
{
    TempDirectory directory;
    directory.write("plain-file", "x");
    auto result = save_settings(directory.path() / "plain-file" / "config", Settings{});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), MESSAGE_DIRECTORY_UNAVAILABLE);
}

TEST(SaveSettings, RefusesTextThatWouldNotReadBack)
{
    TempDirectory directory;
    Settings settings;
    settings.servers = {server(EXAMPLE, "caf\xE9")};
    auto result = save_settings(directory.path(), settings);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), MESSAGE_NOT_SERIALIZABLE);
    EXPECT_FALSE(std::filesystem::exists(directory.path() / SETTINGS_FILE_NAME));
}

}  // namespace
}  // namespace ruvo::settings
