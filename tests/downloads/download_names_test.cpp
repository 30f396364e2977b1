#include <gtest/gtest.h>

#include <thread>

#include "downloads/download_names.h"
#include "support/temp_directory.h"

namespace ruvo::downloads {
namespace {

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
