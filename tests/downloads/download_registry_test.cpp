#include <gtest/gtest.h>

#include <array>

#include "app/app_state.h"
#include "downloads/download_names.h"
#include "support/temp_directory.h"

namespace ruvo::app {
namespace {

// Two downloads of one address, named as the handler names them, into a real folder.
TEST(DownloadRegistry, TwoDownloadsOfOneAddressKeepTheirOwnNames)
{
    auto address = url::Url::parse("https://tavi.example/cloud/files/x.bin");
    ASSERT_TRUE(address);
    for (bool first_ends_first : {true, false}) {
        SCOPED_TRACE(first_ends_first ? "first ends first" : "second ends first");
        testing_support::TempDirectory folder;
        DownloadRegistry registry;
        std::array<DownloadRegistry::Id, 2> ids = {registry.add(), registry.add()};
        ASSERT_NE(ids[0], ids[1]);
        for (DownloadRegistry::Id id : ids) {
            auto claimed = downloads::claim_free_path(folder.path(), downloads::file_name_from_url(*address));
            ASSERT_TRUE(claimed);
            registry.name(id, downloads::display_name(*claimed));
        }

        if (first_ends_first) {
            EXPECT_EQ(registry.finish(ids[0]), "x.bin");
            EXPECT_EQ(registry.finish(ids[1]), "x (1).bin");
        } else {
            EXPECT_EQ(registry.finish(ids[1]), "x (1).bin");
            EXPECT_EQ(registry.finish(ids[0]), "x.bin");
        }
    }
}

TEST(DownloadRegistry, DownloadWithoutANameEndsWithTheFallback)
{
    DownloadRegistry registry;
    DownloadRegistry::Id nameless = registry.add();
    DownloadRegistry::Id named = registry.add();
    registry.name(named, "rapport.pdf");

    EXPECT_EQ(registry.finish(nameless), downloads::FALLBACK_DISPLAY_NAME);
    EXPECT_EQ(registry.finish(named), "rapport.pdf");
    // Finished downloads are forgotten.
    EXPECT_EQ(registry.finish(named), downloads::FALLBACK_DISPLAY_NAME);
}

}  // namespace
}  // namespace ruvo::app
