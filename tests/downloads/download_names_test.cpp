#include <gtest/gtest.h>

#include <thread>

#include "downloads/download_names.h"
#include "support/temp_directory.h"

namespace ruvo::downloads {
namespace {

std::string repeat(std::string_view piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST(DownloadNames, LastSegmentAsWrittenOrFallback)
{
    auto name = [](const char* address) { return file_name_from_url(*url::Url::parse(address)); };
    EXPECT_EQ(name("https://tavi.example/cloud/files/42/rapport.pdf"), "rapport.pdf");
    EXPECT_EQ(name("https://tavi.example/cloud/compte%20rendu.pdf?x=1"), "compte%20rendu.pdf");
    EXPECT_EQ(name("https://tavi.example/cloud/files/"), FALLBACK_FILE_NAME);
    EXPECT_EQ(name("https://tavi.example"), FALLBACK_FILE_NAME);
    EXPECT_EQ(name("blob:https://tavi.example/0b4f"), FALLBACK_FILE_NAME);
    EXPECT_EQ(name("data:text/plain,x"), FALLBACK_FILE_NAME);
    EXPECT_EQ(name("https://tavi.example/a/%2e%2e"), FALLBACK_FILE_NAME);
}

TEST(DownloadNames, HiddenAndDotOnlyNamesFromTheAddress)
{
    const std::string long_stem(300, 'a');
    struct Case {
        std::string address;
        std::string expected;
    };
    const Case cases[] = {
        {"https://tavi.example/cloud/.bash_login", "bash_login"},
        {"https://tavi.example/cloud/..profile", "profile"},
        {"https://tavi.example/cloud/.config.tar.gz", "config.tar.gz"},
        {"https://tavi.example/cloud/...", std::string(FALLBACK_FILE_NAME)},
        {"https://tavi.example/cloud/.....", std::string(FALLBACK_FILE_NAME)},
        // Escapes are kept as written: "%2e" is no dot in a file name.
        {"https://tavi.example/cloud/%2ebashrc", "%2ebashrc"},
        {"https://tavi.example/cloud/" + long_stem + ".pdf", std::string(251, 'a') + ".pdf"},
    };
    for (const auto& [address, expected] : cases)
        EXPECT_EQ(file_name_from_url(*url::Url::parse(address)), expected) << address;
}

TEST(DownloadNames, SafeNamesFitAFileNameKeepingExtensionAndWholeCharacters)
{
    struct Case {
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"", std::string(FALLBACK_FILE_NAME)},
        {".", std::string(FALLBACK_FILE_NAME)},
        {"..", std::string(FALLBACK_FILE_NAME)},
        {std::string(255, 'a'), std::string(255, 'a')},
        {std::string(300, 'a'), std::string(255, 'a')},
        {std::string(300, 'a') + ".pdf", std::string(251, 'a') + ".pdf"},
        {std::string(300, 'a') + ".tar.gz", std::string(248, 'a') + ".tar.gz"},
        {".." + std::string(300, 'a') + ".pdf", std::string(251, 'a') + ".pdf"},
        // Too long to be a type: cut like the rest of the name.
        {"a." + std::string(300, 'b'), "a." + std::string(253, 'b')},
        // 251 bytes of room: the cut falls inside a 2-byte, then a 4-byte character.
        {repeat("é", 150) + ".pdf", repeat("é", 125) + ".pdf"},
        {repeat("😀", 70) + ".txt", repeat("😀", 62) + ".txt"},
        {"a" + repeat("😀", 70), "a" + repeat("😀", 63)},
    };
    for (const auto& [name, expected] : cases) {
        std::string safe = safe_file_name(name);
        EXPECT_EQ(safe, expected) << name;
        EXPECT_LE(safe.size(), MAX_FILE_NAME_BYTES);
    }
}

TEST(DownloadNames, NumberedNamesFitAFileName)
{
    struct Case {
        std::string name;
        unsigned number;
        std::string expected;
    };
    const Case cases[] = {
        {std::string(251, 'a') + ".pdf", 1, std::string(247, 'a') + " (1).pdf"},
        {std::string(255, 'a'), 12, std::string(250, 'a') + " (12)"},
        {std::string(248, 'a') + ".tar.gz", 3, std::string(244, 'a') + " (3).tar.gz"},
        // 247 bytes of room before " (1).pdf": the cut falls inside an "é".
        {repeat("é", 125) + ".pdf", 1, repeat("é", 123) + " (1).pdf"},
        {repeat("é", 127), 1, repeat("é", 125) + " (1)"},
    };
    for (const auto& [name, number, expected] : cases) {
        std::string numbered = numbered_name(name, number);
        EXPECT_EQ(numbered, expected) << name;
        EXPECT_LE(numbered.size(), MAX_FILE_NAME_BYTES);
    }
}

TEST(DownloadNames, ClaimNumbersNamesOfTheLongestLength)
{
    testing_support::TempDirectory directory;
    const std::string name = std::string(251, 'r') + ".pdf";
    auto first = claim_free_path(directory.path(), name);
    auto second = claim_free_path(directory.path(), name);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->filename(), name);
    EXPECT_EQ(second->filename(), std::string(247, 'r') + " (1).pdf");
    EXPECT_TRUE(std::filesystem::is_regular_file(*second));
}

TEST(DownloadNames, NumberedNamesKeepTheExtension)
{
    EXPECT_EQ(numbered_name("rapport.pdf", 1), "rapport (1).pdf");
    EXPECT_EQ(numbered_name("archive.tar.gz", 2), "archive (2).tar.gz");
    EXPECT_EQ(numbered_name("telechargement-tavi", 3), "telechargement-tavi (3)");
    EXPECT_EQ(numbered_name(".profile", 1), ".profile (1)");
}

TEST(DownloadNames, FolderPreference)
{
    std::filesystem::path temporary = "/tmp";
    EXPECT_EQ(downloads_folder("/home/a/Téléchargements", "/home/a", temporary), "/home/a/Téléchargements");
    EXPECT_EQ(downloads_folder(nullptr, "/home/a", temporary), "/home/a/Downloads");
    EXPECT_EQ(downloads_folder("", "", temporary), temporary);
}

TEST(DownloadNames, ClaimNeverReusesOrReplacesAFile)
{
    testing_support::TempDirectory directory;
    directory.write("rapport.pdf", "précieux");
    auto first = claim_free_path(directory.path(), "rapport.pdf");
    auto second = claim_free_path(directory.path(), "rapport.pdf");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->filename(), "rapport (1).pdf");
    EXPECT_EQ(second->filename(), "rapport (2).pdf");
    EXPECT_EQ(directory.read("rapport.pdf"), "précieux");
    EXPECT_EQ(display_name(*second), "rapport (2).pdf");

    auto nested = claim_free_path(directory.path() / "absent", "x.txt");
    ASSERT_TRUE(nested);
    EXPECT_TRUE(std::filesystem::exists(*nested));
}

TEST(DownloadNames, RacingClaimsGetDistinctFiles)
{
    testing_support::TempDirectory directory;
    std::vector<std::filesystem::path> claimed(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < claimed.size(); ++i)
        threads.emplace_back([&, i] { claimed[i] = claim_free_path(directory.path(), "a.txt").value_or(""); });
    for (auto& thread : threads)
        thread.join();
    std::set<std::filesystem::path> distinct(claimed.begin(), claimed.end());
    EXPECT_EQ(distinct.size(), claimed.size());
    EXPECT_FALSE(distinct.contains(""));
}

TEST(DownloadNames, NoticeTexts)
{
    EXPECT_EQ(requested_notice("rapport.pdf"), "Téléchargement de « rapport.pdf » dans votre dossier Téléchargements…");
    EXPECT_EQ(success_notice("rapport.pdf"), "« rapport.pdf » est enregistré dans Téléchargements.");
    EXPECT_EQ(failure_notice("le fichier"), "Le téléchargement de « le fichier » a échoué.");
}

}  // namespace
}  // namespace ruvo::downloads
