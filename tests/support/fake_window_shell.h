#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/window_shell.h"

namespace ruvo::testing_support {

// Window shell double: keeps windows in memory and records every operation as
// "operation label [argument]".
class FakeWindowShell : public shell::WindowShell {
public:
    struct Window {
        shell::WindowSpec spec;
        std::string url;
        bool visible = true;
        bool minimized = false;
        bool maximized = false;
        double zoom = 1.0;
        double scale = 1.0;
        shell::LogicalSize physical_size;
    };

    std::map<std::string, Window, std::less<>> windows;
    std::vector<std::string> calls;
    std::set<std::string, std::less<>> failing;  // operations that fail, e.g. "focus"

    Status create_window(const shell::WindowSpec& spec) override
    {
        record("create", spec.label, spec.url);
        if (failing.contains("create"))
            return Failure{"création impossible"};
        Window window{spec, spec.url, spec.shown, false, spec.maximized, 1.0, 1.0,
                      {spec.size.width, spec.size.height}};
        windows[spec.label] = window;
        return ok();
    }
    bool has_window(std::string_view label) const override { return windows.contains(label); }
    std::vector<std::string> labels() const override
    {
        std::vector<std::string> all;
        for (const auto& [label, window] : windows)
            all.push_back(label);
        return all;
    }
    Result<std::string> current_url(std::string_view label) const override
    {
        auto it = windows.find(label);
        if (it == windows.end() || failing.contains("current_url"))
            return Failure{std::string(shell::MESSAGE_WINDOW_MISSING)};
        return it->second.url;
    }
    Status navigate(std::string_view label, std::string_view url) override
    {
        return operate("navigate", label, url, [&](Window& w) { w.url = url; });
    }
    Status show(std::string_view label) override
    {
        return operate("show", label, "", [](Window& w) { w.visible = true; });
    }
    Status hide(std::string_view label) override
    {
        return operate("hide", label, "", [](Window& w) { w.visible = false; });
    }
    Status focus(std::string_view label) override { return operate("focus", label, "", [](Window&) {}); }
    Status unminimize(std::string_view label) override
    {
        return operate("unminimize", label, "", [](Window& w) { w.minimized = false; });
    }
    Status close(std::string_view label) override
    {
        Status status = operate("close", label, "", [](Window&) {});
        if (status)
            windows.erase(windows.find(label));
        return status;
    }
    void evaluate_script(std::string_view label, std::string_view script) override
    {
        record("script", label, script);
    }
    Status set_zoom(std::string_view label, double factor) override
    {
        return operate("zoom", label, std::to_string(factor), [&](Window& w) { w.zoom = factor; });
    }
    Result<bool> is_maximized(std::string_view label) const override
    {
        auto it = windows.find(label);
        if (it == windows.end() || failing.contains("is_maximized"))
            return Failure{std::string(shell::MESSAGE_WINDOW_MISSING)};
        return it->second.maximized;
    }
    Result<double> scale_factor(std::string_view label) const override
    {
        auto it = windows.find(label);
        if (it == windows.end() || failing.contains("scale_factor"))
            return Failure{std::string(shell::MESSAGE_WINDOW_MISSING)};
        return it->second.scale;
    }
    Result<shell::LogicalSize> inner_size(std::string_view label) const override
    {
        auto it = windows.find(label);
        if (it == windows.end() || failing.contains("inner_size"))
            return Failure{std::string(shell::MESSAGE_WINDOW_MISSING)};
        return it->second.physical_size;
    }

    // Calls made since the last clear, for compact assertions.
    std::vector<std::string> take_calls() { return std::exchange(calls, {}); }

private:
    void record(std::string_view operation, std::string_view label, std::string_view argument)
    {
        std::string call = std::string(operation) + " " + std::string(label);
        if (!argument.empty())
            call += " " + std::string(argument);
        calls.push_back(std::move(call));
    }

    template <typename Change>
    Status operate(std::string_view operation, std::string_view label, std::string_view argument, Change change)
    {
        record(operation, label, argument);
        auto it = windows.find(label);
        if (it == windows.end())
            return Failure{std::string(shell::MESSAGE_WINDOW_MISSING)};
        if (failing.contains(operation))
            return Failure{std::string(operation) + " impossible"};
        change(it->second);
        return ok();
    }
};

}  // namespace ruvo::testing_support
