#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "settings/settings_file.h"
#include "settings/settings_json.h"
#include "support/case_name.h"
#include "support/temp_directory.h"

namespace ruvo::settings {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDirectory;

const std::string INVALID_COPY = "desktop-settings.json.invalid";

// A valid record with `count` servers named after `name`.
Settings record(const std::string& name, std::size_t count)
{
    Settings settings;
    for (std::size_t i = 0; i < count; ++i)
        settings.servers.push_back(ServerProfile{"https://" + name + std::to_string(i) + ".example/", name, i, 0, 0});
    settings.active = settings.servers.front().url;
    return settings;
}

std::set<std::string> entries(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

unsigned mode_of(const fs::path& path) { return static_cast<unsigned>(fs::status(path).permissions() & fs::perms::mask); }

Settings load(const fs::path& directory) { return load_settings(directory, std::nullopt); }

// Child processes, each running `body(index)`, released together once all
// exist. Any still running at the end are killed and reaped.
class Children {
public:
    Children(int count, const std::function<bool(int)>& body)
    {
        int gate[2];
        if (::pipe2(gate, O_CLOEXEC) != 0) {
            m_failed = true;
            return;
        }
        for (int index = 0; index < count; ++index) {
            pid_t pid = ::fork();
            if (pid == 0) {
                ::close(gate[1]);
                char byte = 0;
                while (::read(gate[0], &byte, 1) < 0 && errno == EINTR) {
                }
                bool succeeded = false;
                try {
                    succeeded = body(index);
                } catch (...) {
                }
                // Skips the test framework's and the temporary directory's clean-up.
                ::_exit(succeeded ? 0 : 1);
            }
            if (pid < 0)
                m_failed = true;
            else
                m_running.push_back(pid);
        }
        ::close(gate[0]);
        ::close(gate[1]);
    }
    ~Children()
    {
        for (pid_t pid : m_running) {
            ::kill(pid, SIGKILL);
            (void)reap(pid, 0);
        }
    }
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;

    // Reaps those that have ended; whether any still runs.
    bool running()
    {
        std::erase_if(m_running, [this](pid_t pid) { return reap(pid, WNOHANG); });
        return !m_running.empty();
    }

    // Waits for all; whether each one succeeded.
    bool all_succeeded()
    {
        std::erase_if(m_running, [this](pid_t pid) { return reap(pid, 0); });
        return !m_failed && m_running.empty();
    }

private:
    // Whether `pid` has ended (and is reaped); a failure is remembered.
    bool reap(pid_t pid, int options)
    {
        int status = 0;
        pid_t done;
        while ((done = ::waitpid(pid, &status, options)) < 0 && errno == EINTR) {
        }
        if (done == 0)
            return false;
        if (done < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            m_failed = true;
        return true;
    }

    std::vector<pid_t> m_running;
    bool m_failed = false;
};

// ---- A file that does not load is kept aside by the next save ----

struct FileCase {
    const char* name;
    std::string content;
    bool usable;  // usable rows hold "version": 3
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// A valid record padded with an unknown key to exactly `size` bytes.
std::string padded_to(std::size_t size)
{
    const std::string head = R"({"version": 3, "pad": ")";
    const std::string tail = R"("})";
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

// A valid record whose unknown key holds arrays nested so that the deepest
// lies `depth` levels down.
std::string nested_to(std::size_t depth, std::string_view before = "")
{
    const std::size_t arrays = depth - 1;
    return R"({"version": 3, )" + std::string(before) + R"("deep": )" + std::string(arrays, '[')
        + std::string(arrays, ']') + "}";
}

class FileOnDisk : public testing::TestWithParam<FileCase> {};

TEST_P(FileOnDisk, IsKeptAsideByTheFirstSaveOnlyWhenItDidNotLoad)
{
    const FileCase& c = GetParam();
    TempDirectory directory;
    directory.write(SETTINGS_FILE_NAME, c.content);
    const fs::path file = directory.path() / SETTINGS_FILE_NAME;
    fs::permissions(file, static_cast<fs::perms>(0640));

    Settings loaded = load(directory.path());
    if (c.usable)
        EXPECT_EQ(loaded.version, 3u);
    else
        EXPECT_EQ(loaded, default_settings());

    const Settings saved = record("a", 1);
    ASSERT_TRUE(save_settings(directory.path(), saved));
    EXPECT_EQ(load(directory.path()), saved);
    EXPECT_EQ(mode_of(file), 0640u);
    if (c.usable) {
        EXPECT_FALSE(fs::exists(directory.path() / INVALID_COPY));
    } else {
        EXPECT_TRUE(directory.read(INVALID_COPY) == c.content);
        EXPECT_EQ(mode_of(directory.path() / INVALID_COPY), 0640u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileOnDisk,
    testing::Values(FileCase{"valid", R"({"version": 3})", true},
                    FileCase{"bad_byte", "{\"version\": 3, \"active\": \"caf\xE9\"}", false},
                    FileCase{"trailing_comma", R"({"version": 3,})", false},
                    FileCase{"wrong_type", R"({"version": "3"})", false},
                    FileCase{"at_size_limit", padded_to(MAX_FILE_BYTES), true},
                    FileCase{"past_size_limit", padded_to(MAX_FILE_BYTES + 1), false},
                    FileCase{"at_nesting_limit", nested_to(MAX_NESTING), true},
                    FileCase{"past_nesting_limit", nested_to(MAX_NESTING + 1), false},
                    FileCase{"far_past_nesting_limit", nested_to(100000), false},
                    // An escaped quote does not end the string: its brackets stay text.
                    FileCase{"brackets_in_string", R"({"version": 3, "note": "\" )" + std::string(100, '[') + "\"}", true},
                    // An escaped backslash does: the brackets after it count.
                    FileCase{"brackets_after_escaped_backslash", nested_to(MAX_NESTING + 1, R"("note": "\\", )"), false}),
    testing_support::CaseName());

TEST(InvalidCopy, OnlyTheFirstSaveMakesItAndALaterInvalidFileReplacesIt)
{
    TempDirectory directory;
    directory.write(SETTINGS_FILE_NAME, "{\"servers\": [}");
    ASSERT_TRUE(save_settings(directory.path(), record("a", 1)));
    ASSERT_TRUE(save_settings(directory.path(), record("b", 2)));
    EXPECT_EQ(directory.read(INVALID_COPY), "{\"servers\": [}");
    EXPECT_EQ(load(directory.path()), record("b", 2));

    directory.write(SETTINGS_FILE_NAME, "{\"version\": 2,}");
    ASSERT_TRUE(save_settings(directory.path(), record("c", 1)));
    EXPECT_EQ(directory.read(INVALID_COPY), "{\"version\": 2,}");
}

TEST(InvalidCopy, NoneForAMissingFileAndANewFileIsPrivate)
{
    TempDirectory directory;
    ASSERT_TRUE(save_settings(directory.path(), record("a", 1)));
    EXPECT_EQ(entries(directory.path()), (std::set<std::string>{std::string(SETTINGS_FILE_NAME), std::string(LOCK_FILE_NAME)}));
    EXPECT_EQ(mode_of(directory.path() / SETTINGS_FILE_NAME), 0600u);
    EXPECT_EQ(mode_of(directory.path() / LOCK_FILE_NAME), 0600u);
}

// ---- A save that fails leaves the file as it was, and no temporary file ----

struct FailedSaveCase {
    const char* name;
    std::string before;
    std::function<void(const fs::path& folder)> arrange;
    std::function<void()> in_saving_process;
};

void PrintTo(const FailedSaveCase& c, std::ostream* os) { *os << c.name; }

class FailedSave : public testing::TestWithParam<FailedSaveCase> {};

TEST_P(FailedSave, KeepsTheOldFile)
{
    const FailedSaveCase& c = GetParam();
    TempDirectory directory;
    directory.write(SETTINGS_FILE_NAME, c.before);
    c.arrange(directory.path());
    const std::set<std::string> names = entries(directory.path());

    // In a process of its own: the limits it sets must not reach the test.
    Children saver(1, [&](int) {
        c.in_saving_process();
        auto result = save_settings(directory.path(), record("b", 2));
        return !result && result.error() == MESSAGE_NOT_SAVED;
    });
    EXPECT_TRUE(saver.all_succeeded());
    EXPECT_EQ(directory.read(SETTINGS_FILE_NAME), c.before);
    std::set<std::string> expected = names;
    expected.insert(std::string(LOCK_FILE_NAME));
    EXPECT_EQ(entries(directory.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedSave,
    testing::Values(FailedSaveCase{"write_fails", serialize_settings(record("a", 1)), [](const fs::path&) {},
                                   [] {
                                       // Writing past the size limit fails with EFBIG instead of a signal.
                                       std::signal(SIGXFSZ, SIG_IGN);
                                       rlimit limit{};
                                       ::getrlimit(RLIMIT_FSIZE, &limit);
                                       limit.rlim_cur = 16;
                                       ::setrlimit(RLIMIT_FSIZE, &limit);
                                   }},
                    FailedSaveCase{"copy_of_a_file_that_did_not_load_cannot_be_made", "{\"version\": 3,}",
                                   [](const fs::path& folder) { fs::create_directories(folder / INVALID_COPY / "x"); },
                                   [] {}}),
    testing_support::CaseName());

// ---- A settings file that is a symbolic link stays one ----

struct LinkCase {
    const char* name;
    bool absolute;
    std::optional<std::string> target_content;  // nothing: the link dangles
    bool target_loads;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class LinkedFile : public testing::TestWithParam<LinkCase> {};

TEST_P(LinkedFile, SaveReplacesTheTarget)
{
    const LinkCase& c = GetParam();
    TempDirectory directory;
    const fs::path configuration = directory.path() / "config";
    const fs::path elsewhere = directory.path() / "dotfiles";
    fs::create_directories(configuration);
    fs::create_directories(elsewhere);
    const fs::path target = elsewhere / "ruvo.json";
    if (c.target_content)
        directory.write("dotfiles/ruvo.json", *c.target_content);
    const fs::path link_text = c.absolute ? target : fs::path("../dotfiles/ruvo.json");
    const fs::path link = configuration / SETTINGS_FILE_NAME;
    fs::create_symlink(link_text, link);

    const Settings saved = record("a", 2);
    ASSERT_TRUE(save_settings(configuration, saved));

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link).string(), link_text.string());
    EXPECT_EQ(parse_settings(directory.read("dotfiles/ruvo.json")), saved);
    EXPECT_EQ(load(configuration), saved);
    EXPECT_EQ(entries(configuration), (std::set<std::string>{std::string(SETTINGS_FILE_NAME), std::string(LOCK_FILE_NAME)}));
    std::set<std::string> beside_target = {"ruvo.json"};
    if (c.target_content && !c.target_loads) {
        beside_target.insert("ruvo.json.invalid");
        EXPECT_EQ(directory.read("dotfiles/ruvo.json.invalid"), *c.target_content);
    }
    EXPECT_EQ(entries(elsewhere), beside_target);
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkedFile,
                         testing::Values(LinkCase{"relative_to_a_valid_file", false, R"({"version": 3})", true},
                                         LinkCase{"absolute_to_a_file_that_did_not_load", true, "{,}", false},
                                         LinkCase{"dangling", false, std::nullopt, false}),
                         testing_support::CaseName());

// ---- Two instances saving at once ----

TEST(SavesFromTwoProcesses, ReadersOnlyEverSeeOneWholeRecord)
{
    TempDirectory directory;
    // Texts of very different lengths: a mixed or short file would not load.
    const Settings records[] = {record("a", 1), record("b", 100)};
    ASSERT_TRUE(save_settings(directory.path(), records[0]));

    std::size_t reads = 0;
    std::size_t unusable = 0;
    {
        Children writers(2, [&](int index) {
            for (int i = 0; i < 150; ++i) {
                if (!save_settings(directory.path(), records[index]))
                    return false;
            }
            return true;
        });
        while (writers.running()) {
            Settings seen = load(directory.path());
            ++reads;
            if (seen != records[0] && seen != records[1])
                ++unusable;
        }
        EXPECT_TRUE(writers.all_succeeded());
    }
    EXPECT_EQ(unusable, 0u) << "of " << reads << " reads";
    Settings last = load(directory.path());
    EXPECT_TRUE(last == records[0] || last == records[1]);
    EXPECT_EQ(entries(directory.path()), (std::set<std::string>{std::string(SETTINGS_FILE_NAME), std::string(LOCK_FILE_NAME)}));
}

TEST(SavesFromTwoProcesses, OnlyOneKeepsAsideTheFileThatDidNotLoad)
{
    TempDirectory directory;
    const Settings records[] = {record("a", 1), record("b", 100)};
    // Both instances read the same unusable file; whichever saves second must
    // not take the first one's new file for it.
    for (int round = 0; round < 20; ++round) {
        const std::string original = "{\"version\": " + std::to_string(round) + ",}";
        directory.write(SETTINGS_FILE_NAME, original);
        Children instances(2, [&](int index) { return static_cast<bool>(save_settings(directory.path(), records[index])); });
        ASSERT_TRUE(instances.all_succeeded());
        ASSERT_EQ(directory.read(INVALID_COPY), original) << "round " << round;
        Settings last = load(directory.path());
        ASSERT_TRUE(last == records[0] || last == records[1]) << "round " << round;
    }
}

}  // namespace
}  // namespace ruvo::settings
