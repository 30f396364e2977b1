#include "app/rendering.h"

#include <array>
#include <string>

namespace ruvo::app {

namespace {

// Renderer names of Mesa's and others' software rasterizers.
constexpr std::array<std::string_view, 5> SOFTWARE_RENDERERS = {"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                                                 "lavapipe"};

std::string lower(std::string_view text)
{
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

}  // namespace

std::optional<RenderingPath> forced_rendering(std::optional<std::string_view> override_value)
{
    if (!override_value)
        return std::nullopt;
    std::string value = lower(*override_value);
    if (value == "software")
        return RenderingPath::Software;
    if (value == "hardware")
        return RenderingPath::Hardware;
    return std::nullopt;
}

RenderingPath rendering_for_gl(std::optional<std::string_view> gl_renderer)
{
    if (!gl_renderer)
        return RenderingPath::Software;
    std::string renderer = lower(*gl_renderer);
    for (std::string_view software : SOFTWARE_RENDERERS) {
        if (renderer.find(software) != std::string::npos)
            return RenderingPath::Software;
    }
    return RenderingPath::Hardware;
}

}  // namespace ruvo::app
