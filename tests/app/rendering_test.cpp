#include <gtest/gtest.h>

#include "app/rendering.h"
#include "support/case_name.h"

namespace ruvo::app {
namespace {

struct RendererCase {
    const char* name;
    std::optional<std::string_view> renderer;
    RenderingPath path;
};

class GlRenderer : public testing::TestWithParam<RendererCase> {};

TEST_P(GlRenderer, SoftwareRasterizersTakeTheSoftwarePath)
{
    EXPECT_EQ(rendering_for_gl(GetParam().renderer), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlRenderer,
    testing::Values(RendererCase{"llvmpipe", "llvmpipe (LLVM 15.0.6, 256 bits)", RenderingPath::Software},
                    RendererCase{"softpipe", "softpipe", RenderingPath::Software},
                    RendererCase{"swrast", "Mesa swrast", RenderingPath::Software},
                    RendererCase{"windows_software", "GDI Generic Software Rasterizer", RenderingPath::Software},
                    RendererCase{"no_gl", std::nullopt, RenderingPath::Software},
                    RendererCase{"intel", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", RenderingPath::Hardware},
                    RendererCase{"amd", "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)",
                                 RenderingPath::Hardware},
                    RendererCase{"virgl", "virgl (NVIDIA GeForce RTX 3060)", RenderingPath::Hardware}),
    testing_support::CaseName());

TEST(ForcedRendering, OnlyKnownValuesDecide)
{
    EXPECT_EQ(forced_rendering("software"), RenderingPath::Software);
    EXPECT_EQ(forced_rendering("Hardware"), RenderingPath::Hardware);
    EXPECT_EQ(forced_rendering(std::nullopt), std::nullopt);
    EXPECT_EQ(forced_rendering(""), std::nullopt);
    EXPECT_EQ(forced_rendering("gpu"), std::nullopt);
}

}  // namespace
}  // namespace ruvo::app
