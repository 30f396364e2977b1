#include "settings/settings_json.h"

#include "common/json_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

namespace ruvo::settings {

namespace {

using Json = nlohmann::json;

// ---- Writing ----

void append_string(std::string& out, std::string_view text)
{
    out += quote_json_string(text);
}

void append_double(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    std::array<char, 32> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string_view digits(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    out += digits;
    // Whole numbers keep a fraction part so that they read back as floating point.
    if (digits.find_first_of(".e") == std::string_view::npos)
        out += ".0";
}

class Writer {
public:
    std::string take() { return std::move(m_out); }

    void open(char bracket)
    {
        m_out += bracket;
        ++m_depth;
        m_first = true;
    }
    void close(char bracket, bool empty)
    {
        --m_depth;
        if (!empty)
            new_line();
        m_out += bracket;
        m_first = false;
    }
    // Starts a member (with its key) or an array element.
    void item(std::string_view key = {})
    {
        if (!m_first)
            m_out += ',';
        new_line();
        m_first = false;
        if (!key.empty()) {
            append_string(m_out, key);
            m_out += ": ";
        }
    }

    void string(std::string_view text) { append_string(m_out, text); }
    void number(std::uint64_t value) { m_out += std::to_string(value); }
    void number(double value) { append_double(m_out, value); }
    void boolean(bool value) { m_out += value ? "true" : "false"; }

private:
    void new_line()
    {
        m_out += '\n';
        m_out.append(2 * m_depth, ' ');
    }

    std::string m_out;
    std::size_t m_depth = 0;
    bool m_first = true;
};

// ---- Reading ----

enum class Frame { Root, Window, ServerList, Server, Other };

bool is_known_key(Frame frame, const std::string& key)
{
    static const std::set<std::string> ROOT = {"version", "active", "auto_open", "servers", "window"};
    static const std::set<std::string> WINDOW = {"width", "height", "maximized", "zoom"};
    static const std::set<std::string> SERVER = {"url", "label", "last_ok", "last_latency_ms", "last_opened"};
    switch (frame) {
    case Frame::Root: return ROOT.contains(key);
    case Frame::Window: return WINDOW.contains(key);
    case Frame::Server: return SERVER.contains(key);
    default: return false;
    }
}

// The JSON library keeps the last of duplicated keys; this walks the parse
// events to notice a known key written twice.
class DuplicateKeyFinder {
public:
    bool operator()(int, Json::parse_event_t event, Json& parsed)
    {
        switch (event) {
        case Json::parse_event_t::object_start: m_stack.push_back({child_frame(true), {}, {}}); break;
        case Json::parse_event_t::array_start: m_stack.push_back({child_frame(false), {}, {}}); break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            if (!m_stack.empty())
                m_stack.pop_back();
            break;
        case Json::parse_event_t::key:
            if (!m_stack.empty() && parsed.is_string()) {
                Level& level = m_stack.back();
                level.last_key = parsed.get<std::string>();
                if (!level.keys.insert(level.last_key).second && is_known_key(level.frame, level.last_key))
                    m_found = true;
            }
            break;
        case Json::parse_event_t::value: break;
        }
        return true;
    }

    [[nodiscard]] bool found() const { return m_found; }

private:
    struct Level {
        Frame frame;
        std::set<std::string> keys;
        std::string last_key;
    };

    Frame child_frame(bool is_object) const
    {
        if (m_stack.empty())
            return is_object ? Frame::Root : Frame::Other;
        const Level& parent = m_stack.back();
        if (parent.frame == Frame::Root && is_object && parent.last_key == "window")
            return Frame::Window;
        if (parent.frame == Frame::Root && !is_object && parent.last_key == "servers")
            return Frame::ServerList;
        if (parent.frame == Frame::ServerList && is_object)
            return Frame::Server;
        return Frame::Other;
    }

    std::vector<Level> m_stack;
    bool m_found = false;
};

template <typename Field, typename Read>
bool read_optional(const Json& object, const char* key, Field& field, Read read)
{
    auto it = object.find(key);
    if (it == object.end())
        return true;
    auto value = read(*it);
    if (!value)
        return false;
    field = *value;
    return true;
}

template <typename Field, typename Read>
bool read_required(const Json& object, const char* key, Field& field, Read read)
{
    return object.contains(key) && read_optional(object, key, field, read);
}

std::optional<std::string> as_string(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return value.get<std::string>();
}

std::optional<bool> as_boolean(const Json& value)
{
    if (!value.is_boolean())
        return std::nullopt;
    return value.get<bool>();
}

std::optional<std::uint64_t> as_u64(const Json& value)
{
    if (!value.is_number_unsigned())
        return std::nullopt;
    return value.get<std::uint64_t>();
}

std::optional<std::uint32_t> as_u32(const Json& value)
{
    auto wide = as_u64(value);
    if (!wide || *wide > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(*wide);
}

std::optional<double> as_double(const Json& value)
{
    if (!value.is_number())
        return std::nullopt;
    return value.get<double>();
}

std::optional<ServerProfile> as_server(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    ServerProfile server;
    bool ok = read_required(value, "url", server.url, as_string) && read_optional(value, "label", server.label, as_string)
        && read_optional(value, "last_ok", server.last_ok, as_u64)
        && read_optional(value, "last_latency_ms", server.last_latency_ms, as_u64)
        && read_optional(value, "last_opened", server.last_opened, as_u64);
    if (!ok)
        return std::nullopt;
    return server;
}

std::optional<std::vector<ServerProfile>> as_servers(const Json& value)
{
    if (!value.is_array())
        return std::nullopt;
    std::vector<ServerProfile> servers;
    for (const Json& element : value) {
        auto server = as_server(element);
        if (!server)
            return std::nullopt;
        servers.push_back(std::move(*server));
    }
    return servers;
}

std::optional<WindowState> as_window(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    WindowState window;
    bool ok = read_required(value, "width", window.width, as_double)
        && read_required(value, "height", window.height, as_double)
        && read_optional(value, "maximized", window.maximized, as_boolean)
        && read_optional(value, "zoom", window.zoom, as_double);
    if (!ok)
        return std::nullopt;
    return window;
}

}  // namespace

std::string serialize_settings(const Settings& settings)
{
    Writer writer;
    writer.open('{');
    writer.item("version");
    writer.number(std::uint64_t{settings.version});
    writer.item("active");
    writer.string(settings.active);
    writer.item("auto_open");
    writer.boolean(settings.auto_open);
    writer.item("servers");
    writer.open('[');
    for (const ServerProfile& server : settings.servers) {
        writer.item();
        writer.open('{');
        writer.item("url");
        writer.string(server.url);
        writer.item("label");
        writer.string(server.label);
        writer.item("last_ok");
        writer.number(server.last_ok);
        writer.item("last_latency_ms");
        writer.number(server.last_latency_ms);
        writer.item("last_opened");
        writer.number(server.last_opened);
        writer.close('}', false);
    }
    writer.close(']', settings.servers.empty());
    writer.item("window");
    writer.open('{');
    writer.item("width");
    writer.number(settings.window.width);
    writer.item("height");
    writer.number(settings.window.height);
    writer.item("maximized");
    writer.boolean(settings.window.maximized);
    writer.item("zoom");
    writer.number(settings.window.zoom);
    writer.close('}', false);
    writer.close('}', false);
    return writer.take();
}

std::optional<Settings> parse_settings(std::string_view text)
{
    DuplicateKeyFinder duplicates;
    Json root = Json::parse(text.begin(), text.end(), std::ref(duplicates), /*allow_exceptions=*/false);
    if (root.is_discarded() || duplicates.found() || !root.is_object())
        return std::nullopt;

    // Keys missing from the file take these values, not the default record's.
    Settings settings;
    settings.version = 0;
    bool ok = read_optional(root, "version", settings.version, as_u32)
        && read_optional(root, "active", settings.active, as_string)
        && read_optional(root, "auto_open", settings.auto_open, as_boolean)
        && read_optional(root, "servers", settings.servers, as_servers)
        && read_optional(root, "window", settings.window, as_window);
    if (!ok)
        return std::nullopt;
    return settings;
}

}  // namespace ruvo::settings
