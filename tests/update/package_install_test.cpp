/*
 * Tests find_user_installation and install_package on a temporary user layout: lib/ruvo holding a
 * version folder 0.3.0 and a relative link current -> 0.3.0. Archives are written with libarchive
 * in restricted pax format, so that entries can carry any path, link or file type. A good package
 * must unpack into a sibling folder named after the version, switch current to it, and leave no
 * dot-named work files. Hostile archives, bad version names and non-archives must fail and leave
 * the snapshot made by tree unchanged.
 */
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <memory>

#include "support/case_name.h"
#include "support/temp_directory.h"
#include "update/package_install.h"

namespace ruvo::update {
namespace {

namespace fs = std::filesystem;

// A missing or unreadable file gives an empty string.
std::string read_file(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, std::string_view content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// One entry of a test archive, written with libarchive so that any name or
// type can be made, as a hostile server could.
struct Entry {
    std::string path;
    // AE_IFREG by default; a hard link is always written as a regular entry, whatever this field
    // holds.
    mode_t type = AE_IFREG;
    std::string content;          // regular files
    std::string link;             // symbolic link target, or hard link source
    bool hard_link = false;
    mode_t mode = 0644;
};

// The ASSERTs return early from this void function, leaving a partial archive, and the test
// continues. The size is set only for regular entries, so that the header matches the data written
// after it; hard links carry no data.
void write_archive(const fs::path& file, const std::vector<Entry>& entries)
{
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), archive_write_free);
    archive_write_set_format_pax_restricted(writer.get());
    ASSERT_EQ(archive_write_open_filename(writer.get(), file.c_str()), ARCHIVE_OK);
    for (const Entry& item : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(entry.get(), item.path.c_str());
        archive_entry_set_perm(entry.get(), item.mode);
        if (item.hard_link) {
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_hardlink(entry.get(), item.link.c_str());
        } else {
            archive_entry_set_filetype(entry.get(), item.type);
            if (item.type == AE_IFLNK)
                archive_entry_set_symlink(entry.get(), item.link.c_str());
            if (item.type == AE_IFREG)
                archive_entry_set_size(entry.get(), static_cast<la_int64_t>(item.content.size()));
        }
        ASSERT_EQ(archive_write_header(writer.get(), entry.get()), ARCHIVE_OK) << item.path;
        if (item.type == AE_IFREG && !item.hard_link)
            archive_write_data(writer.get(), item.content.data(), item.content.size());
    }
    archive_write_close(writer.get());
}

// {relative path: content or "-> target" or "<dir>"} of a whole tree.
std::map<std::string, std::string> tree(const fs::path& root)
{
    // Links are recorded as "-> target" and never followed, because is_symlink is checked first
    // and the iterator does not enter linked folders. The current link therefore shows as "->
    // 0.3.0".
    std::map<std::string, std::string> found;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        std::string name = item.path().lexically_relative(root).string();
        if (item.is_symlink())
            found[name] = "-> " + fs::read_symlink(item.path()).string();
        else if (item.is_directory())
            found[name] = "<dir>";
        else
            found[name] = read_file(item.path());
    }
    return found;
}

// Mode 0755, because an installed program without the execute bit is refused.
const Entry PROGRAM{.path = "ruvo", .content = "#!/bin/sh\necho 0.4.0\n", .mode = 0755};
const Entry MODULE{.path = "libruvo-gui.so", .content = "module", .mode = 0644};

class PackageInstallTest : public testing::Test {
protected:
    // The old program has mode 0700. The current link is relative, which is why it is compared
    // with a bare "0.3.0" or "0.4.0".
    PackageInstallTest()
    {
        root = directory.path() / "lib" / "ruvo";
        fs::create_directories(root / "0.3.0");
        write_file(root / "0.3.0" / "ruvo", "old program");
        fs::permissions(root / "0.3.0" / "ruvo", fs::perms::owner_all);
        fs::create_directory_symlink("0.3.0", root / "current");
        archive_file = directory.path() / "package.tar";
    }

    testing_support::TempDirectory directory;
    fs::path root;
    fs::path archive_file;
};

TEST_F(PackageInstallTest, FindsTheUserLayoutOnlyThroughItsCurrentLink)
{
    // Both root and running_folder are compared in canonical form, because the temporary path
    // itself may contain links.
    auto found = find_user_installation(root / "current" / "ruvo");
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found->root, fs::canonical(root));
    EXPECT_EQ(found->running_folder, fs::canonical(root / "0.3.0"));

    fs::create_directories(directory.path() / "usr" / "bin");
    // Only the folder exists here; a program path outside the lib/ruvo/current layout is refused
    // with the system installation message.
    auto system = find_user_installation(directory.path() / "usr" / "bin" / "ruvo");
    ASSERT_FALSE(system);
    EXPECT_EQ(system.error(), SYSTEM_INSTALLATION_MESSAGE);
    EXPECT_EQ(system.failure().kind, FailureKind::Refused);
}

TEST_F(PackageInstallTest, InstallsBesideTheRunningVersionAndSwitchesCurrent)
{
    write_archive(archive_file, {PROGRAM, MODULE, {.path = "share/", .type = AE_IFDIR},
                                 {.path = "share/ruvo.svg", .content = "<svg/>"},
                                 {.path = "share/icon.svg", .type = AE_IFLNK, .link = "ruvo.svg"}});
    auto installation = find_user_installation(root / "current" / "ruvo");
    ASSERT_TRUE(installation);
    // A result must be the program inside the new folder, with the current link switched, a
    // symbolic link inside the package kept as a link, the execute bit kept, and the old version
    // untouched.
    auto program = install_package(archive_file, *installation, "0.4.0");
    ASSERT_TRUE(program) << program.error();
    EXPECT_EQ(*program, fs::canonical(root) / "0.4.0" / "ruvo");
    EXPECT_EQ(fs::read_symlink(root / "current"), "0.4.0");
    EXPECT_EQ(tree(root / "0.4.0"), (std::map<std::string, std::string>{
                                         {"ruvo", PROGRAM.content}, {"libruvo-gui.so", "module"}, {"share", "<dir>"},
                                         {"share/ruvo.svg", "<svg/>"}, {"share/icon.svg", "-> ruvo.svg"}}));
    EXPECT_TRUE((fs::status(*program).permissions() & fs::perms::owner_exec) != fs::perms::none);
    EXPECT_EQ(read_file(root / "0.3.0" / "ruvo"), "old program");
    // Nothing of the work stays behind.
    for (const auto& item : fs::directory_iterator(root))
        EXPECT_FALSE(item.path().filename().string().starts_with(".")) << item.path();
}

struct HostileCase {
    const char* name;
    std::vector<Entry> entries;
    std::string message;
};

class HostilePackages : public PackageInstallTest, public testing::WithParamInterface<HostileCase> {};

// The snapshot covers the whole temporary folder and is made after the archive is written, since
// the archive lives inside it.
TEST_P(HostilePackages, LeaveTheInstallationUntouched)
{
    write_archive(archive_file, GetParam().entries);
    auto before = tree(directory.path());
    auto installation = find_user_installation(root / "current" / "ruvo");
    ASSERT_TRUE(installation);
    auto refused = install_package(archive_file, *installation, "0.4.0");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), GetParam().message);
    EXPECT_EQ(tree(directory.path()), before);
}

// through_a_link uses a link that stays inside the folder, yet writing through it is still
// refused. program_not_executable fails with the same message as a missing program.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostilePackages,
    testing::Values(
        HostileCase{"absolute_path", {PROGRAM, {.path = "/tmp/ruvo-escape", .content = "x"}},
                    "paquet refusé : chemin hors du dossier « /tmp/ruvo-escape »"},
        HostileCase{"dot_dot", {PROGRAM, {.path = "share/../../escape", .content = "x"}},
                    "paquet refusé : chemin hors du dossier « share/../../escape »"},
        HostileCase{"link_out", {PROGRAM, {.path = "out", .type = AE_IFLNK, .link = "../../.."}},
                    "paquet refusé : lien hors du dossier « out »"},
        HostileCase{"absolute_link", {PROGRAM, {.path = "out", .type = AE_IFLNK, .link = "/etc"}},
                    "paquet refusé : lien hors du dossier « out »"},
        HostileCase{"through_a_link",
                    {PROGRAM, {.path = "inside", .type = AE_IFLNK, .link = "."}, {.path = "inside/x", .content = "x"}},
                    "paquet refusé : chemin à travers un lien « inside/x »"},
        HostileCase{"hard_link_out", {PROGRAM, {.path = "passwd", .link = "/etc/passwd", .hard_link = true}},
                    "paquet refusé : lien physique hors du dossier « passwd »"},
        HostileCase{"device", {PROGRAM, {.path = "disk", .type = AE_IFCHR}},
                    "paquet refusé : fichier spécial « disk »"},
        HostileCase{"fifo", {PROGRAM, {.path = "pipe", .type = AE_IFIFO}},
                    "paquet refusé : fichier spécial « pipe »"},
        HostileCase{"no_program", {MODULE}, "paquet refusé : programme absent"},
        HostileCase{"program_not_executable", {{.path = "ruvo", .content = "x", .mode = 0644}},
                    "paquet refusé : programme absent"}),
    testing_support::CaseName());

TEST_F(PackageInstallTest, RefusesVersionsThatAreNoFolderName)
{
    write_archive(archive_file, {PROGRAM});
    auto installation = find_user_installation(root / "current" / "ruvo");
    ASSERT_TRUE(installation);
    // The empty name, a path that climbs out, a nested path, a dot-prefixed name, the name of the
    // link, and the running version are all refused. The link must still point to 0.3.0
    // afterwards.
    for (const char* version : {"", "../0.4.0", "0.4.0/x", ".hidden", "current", "0.3.0"}) {
        auto refused = install_package(archive_file, *installation, version);
        EXPECT_FALSE(refused) << version;
    }
    EXPECT_EQ(fs::read_symlink(root / "current"), "0.3.0");
}

TEST_F(PackageInstallTest, RefusesWhatIsNoArchive)
{
    // Plain text instead of a tar archive; the failure must leave neither a 0.4.0 folder nor a
    // switched link.
    write_file(archive_file, "not a tar archive at all");
    auto installation = find_user_installation(root / "current" / "ruvo");
    ASSERT_TRUE(installation);
    auto refused = install_package(archive_file, *installation, "0.4.0");
    ASSERT_FALSE(refused);
    EXPECT_EQ(fs::read_symlink(root / "current"), "0.3.0");
    EXPECT_FALSE(fs::exists(root / "0.4.0"));
}

}  // namespace
}  // namespace ruvo::update
