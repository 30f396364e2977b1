// Runs web-platform-tests URL data (and our extra data in the same formats)
// against ruvo::url. Usage: url_conformance FILE. Prints one line per failed
// check, then "N passed, M failed"; exits 1 when M is not 0. A file that cannot
// be read or is malformed gives one line on stderr and exit status 2, before
// any case runs.
//
// Formats, told apart by the first test object:
//  - urltestdata.json: {input, base, failure | href, origin?, protocol, ...};
//    a base that does not parse makes the case expect failure, as in the
//    web-platform-tests harness, where new URL(input, base) throws;
//  - toascii.json: {input, output: string | null}, run through the URL parser
//    as "https://" input "/x";
//  - percent-encoding.json: {input, output: {encoding: string}}; only "utf-8"
//    applies, checked in the query and the fragment of a URL.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "url/url.h"

namespace {

using nlohmann::json;
using ruvo::url::Url;

// A heap copy of exactly the input's size, so that the sanitizers catch any
// read past its end.
class ExactBuffer {
public:
    explicit ExactBuffer(std::string_view text) : m_size(text.size()), m_data(std::make_unique<char[]>(text.size()))
    {
        if (m_size != 0)
            std::memcpy(m_data.get(), text.data(), m_size);
    }
    [[nodiscard]] std::string_view view() const { return {m_data.get(), m_size}; }

private:
    std::size_t m_size;
    std::unique_ptr<char[]> m_data;
};

std::optional<Url> parse_exact(std::string_view input, const Url* base = nullptr)
{
    const ExactBuffer buffer(input);
    return Url::parse(buffer.view(), base);
}

std::string as_json(std::string_view text)
{
    return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Counts test cases: a case passes when all of its checks do. Each failed
// check prints one line.
class Runner {
public:
    void check(bool ok, std::string_view subject, std::string_view what, std::string_view expected, std::string_view got)
    {
        if (ok)
            return;
        m_case_failed = true;
        std::cout << subject << " " << what << ": expected " << expected << ", got " << got << "\n";
    }

    void expect_equal(std::string_view subject, std::string_view field, const std::string& expected, const std::string& got)
    {
        check(expected == got, subject, field, as_json(expected), as_json(got));
    }

    void end_case()
    {
        ++(m_case_failed ? m_failed : m_passed);
        m_case_failed = false;
    }

    [[nodiscard]] int finish() const
    {
        std::cout << m_passed << " passed, " << m_failed << " failed" << std::endl;
        return m_failed == 0 ? 0 : 1;
    }

private:
    bool m_case_failed = false;
    int m_passed = 0;
    int m_failed = 0;
};

std::string describe(const json& test)
{
    std::string text = "input " + as_json(test.at("input").get<std::string>());
    if (test.contains("base"))
        text += " base " + (test["base"].is_null() ? std::string("null") : as_json(test["base"].get<std::string>()));
    return text;
}

std::string field_of(const Url& url, std::string_view field)
{
    if (field == "href")
        return url.href();
    if (field == "origin")
        return url.origin().serialize();
    if (field == "protocol")
        return url.protocol();
    if (field == "username")
        return url.username();
    if (field == "password")
        return url.password();
    if (field == "host")
        return url.host_string();
    if (field == "hostname")
        return url.hostname();
    if (field == "port")
        return url.port_string();
    if (field == "pathname")
        return url.pathname();
    if (field == "search")
        return url.search();
    return url.hash();
}

constexpr std::array<std::string_view, 11> URL_FIELDS = {
    "href", "origin", "protocol", "username", "password", "host", "hostname", "port", "pathname", "search", "hash"};

// Bases for "relativeTo": an input marked so fails without a base, but parses
// against some base without an opaque path (those of the web-platform-tests
// documents are http: and https: URLs), or against any base at all.
constexpr std::array<std::string_view, 2> NON_OPAQUE_PATH_BASES = {"http://example.org/foo/bar", "https://example.org/foo/bar"};
constexpr std::string_view OPAQUE_PATH_BASE = "sc:opaque";

bool parses_against(std::string_view input, std::string_view base_text)
{
    const std::optional<Url> base = parse_exact(base_text);
    return base && parse_exact(input, &*base).has_value();
}

void run_url_test(Runner& runner, const json& test)
{
    const std::string subject = describe(test);
    const std::string input = test.at("input").get<std::string>();
    std::optional<Url> url;
    if (test.contains("base") && !test["base"].is_null()) {
        // A base that does not parse leaves the URL unparsed: only a case expecting failure passes.
        const std::optional<Url> base = parse_exact(test["base"].get<std::string>());
        if (base) {
            url = parse_exact(input, &*base);
        } else if (!test.value("failure", false)) {
            runner.check(false, subject, "base", "a base URL that parses", "failure");
            return;
        }
    } else {
        url = parse_exact(input);
    }

    if (test.value("failure", false)) {
        runner.check(!url, subject, "parse", "failure", url ? as_json(url->href()) : "");
        const std::string relative_to = test.value("relativeTo", "");
        if (relative_to == "non-opaque-path-base" || relative_to == "any-base") {
            const bool parses = std::any_of(NON_OPAQUE_PATH_BASES.begin(), NON_OPAQUE_PATH_BASES.end(),
                [&](std::string_view base_text) { return parses_against(input, base_text); });
            runner.check(parses, subject, "parse against an http(s) base", "success", "failure");
        }
        if (relative_to == "any-base")
            runner.check(parses_against(input, OPAQUE_PATH_BASE), subject, "parse against sc:opaque", "success", "failure");
        return;
    }
    if (!url) {
        runner.check(false, subject, "parse", as_json(test.value("href", "")), "failure");
        return;
    }
    for (const std::string_view field : URL_FIELDS) {
        const std::string key(field);
        if (test.contains(key))
            runner.expect_equal(subject, field, test[key].get<std::string>(), field_of(*url, field));
    }
    // searchParams is the application/x-www-form-urlencoded serialization of
    // the query's name-value pairs: parsing it must give the same pairs.
    if (test.contains("searchParams")) {
        const auto expected = ruvo::url::parse_form_urlencoded(test["searchParams"].get<std::string>());
        const auto got = ruvo::url::parse_form_urlencoded(url->query().value_or(""));
        runner.check(expected == got, subject, "searchParams", as_json(test["searchParams"].get<std::string>()),
            as_json(url->query().value_or("")));
    }
    // The serialization parses back to itself (the standard's idempotence goal).
    const std::string href = url->href();
    const std::optional<Url> reparsed = parse_exact(href);
    runner.check(reparsed && reparsed->href() == href, subject, "reparsed href", as_json(href),
        reparsed ? as_json(reparsed->href()) : "failure");
}

void run_toascii_test(Runner& runner, const json& test)
{
    const std::string input = test.at("input").get<std::string>();
    const std::string subject = "host " + as_json(input);
    const json output = test.contains("output") ? test["output"] : json(input);
    const std::optional<Url> url = parse_exact("https://" + input + "/x");
    if (output.is_null()) {
        runner.check(!url, subject, "parse", "failure", url ? as_json(url->href()) : "");
        return;
    }
    if (!url) {
        runner.check(false, subject, "parse", as_json(output.get<std::string>()), "failure");
        return;
    }
    const std::string expected = output.get<std::string>();
    runner.expect_equal(subject, "host", expected, url->host_string());
    runner.expect_equal(subject, "hostname", expected, url->hostname());
    runner.expect_equal(subject, "pathname", "/x", url->pathname());
    runner.expect_equal(subject, "href", "https://" + expected + "/x", url->href());
}

void run_percent_encoding_test(Runner& runner, const json& test)
{
    const json& outputs = test.at("output");
    const std::string input = test.at("input").get<std::string>();
    const std::string expected = outputs["utf-8"].get<std::string>();
    const std::string subject = "input " + as_json(input);
    const std::optional<Url> url = parse_exact("https://doesnotmatter.invalid/?" + input + "#" + input);
    if (!url) {
        runner.check(false, subject, "parse", "success", "failure");
        return;
    }
    runner.expect_equal(subject, "search", "?" + expected, url->search());
    runner.expect_equal(subject, "hash", "#" + expected, url->hash());
}

enum class Format { UrlTestData, ToAscii, PercentEncoding };

std::optional<Format> detect_format(const json& tests)
{
    for (const json& test : tests) {
        if (!test.is_object())
            continue;
        if (test.contains("output"))
            return test["output"].is_object() ? Format::PercentEncoding : Format::ToAscii;
        if (test.contains("base") || test.contains("href") || test.contains("failure"))
            return Format::UrlTestData;
        return Format::ToAscii;
    }
    return std::nullopt;
}

// Every field a runner reads is checked first, so that a malformed file is
// reported once and by place instead of as a library exception mid-run.
enum class Type { String, StringOrNull, Boolean, Object };

struct FieldRule {
    std::string_view name;
    Type type;
    bool required;
};

constexpr std::array URL_TEST_RULES = {
    FieldRule{"input", Type::String, true}, FieldRule{"base", Type::StringOrNull, false},
    FieldRule{"failure", Type::Boolean, false}, FieldRule{"relativeTo", Type::String, false},
    FieldRule{"searchParams", Type::String, false}, FieldRule{"comment", Type::String, false},
    FieldRule{"href", Type::String, false}, FieldRule{"origin", Type::String, false},
    FieldRule{"protocol", Type::String, false}, FieldRule{"username", Type::String, false},
    FieldRule{"password", Type::String, false}, FieldRule{"host", Type::String, false},
    FieldRule{"hostname", Type::String, false}, FieldRule{"port", Type::String, false},
    FieldRule{"pathname", Type::String, false}, FieldRule{"search", Type::String, false},
    FieldRule{"hash", Type::String, false}};
constexpr std::array TOASCII_RULES = {FieldRule{"input", Type::String, true},
    FieldRule{"output", Type::StringOrNull, false}, FieldRule{"comment", Type::String, false},
    FieldRule{"urlStandardOnly", Type::Boolean, false}};
constexpr std::array PERCENT_ENCODING_RULES = {FieldRule{"input", Type::String, true},
    FieldRule{"output", Type::Object, true}, FieldRule{"comment", Type::String, false}};

std::span<const FieldRule> rules_of(Format format)
{
    switch (format) {
    case Format::UrlTestData:
        return URL_TEST_RULES;
    case Format::ToAscii:
        return TOASCII_RULES;
    case Format::PercentEncoding:
        break;
    }
    return PERCENT_ENCODING_RULES;
}

bool has_type(const json& value, Type type)
{
    switch (type) {
    case Type::String:
        return value.is_string();
    case Type::StringOrNull:
        return value.is_string() || value.is_null();
    case Type::Boolean:
        return value.is_boolean();
    case Type::Object:
        break;
    }
    return value.is_object();
}

std::string_view describe_type(Type type)
{
    switch (type) {
    case Type::String:
        return "a string";
    case Type::StringOrNull:
        return "a string or null";
    case Type::Boolean:
        return "true or false";
    case Type::Object:
        break;
    }
    return "an object";
}

std::string field_problem(std::size_t index, std::string_view field, std::string_view problem)
{
    return "entry [" + std::to_string(index) + "], field \"" + std::string(field) + "\": " + std::string(problem);
}

// The first problem of entry `index` (its position in the top-level array), if any.
std::optional<std::string> check_entry(const json& entry, std::size_t index, Format format)
{
    if (entry.is_string())
        return std::nullopt;  // a comment
    if (!entry.is_object())
        return "entry [" + std::to_string(index) + "]: expected an object or a comment string, got " + entry.type_name();
    for (const FieldRule& rule : rules_of(format)) {
        const auto found = entry.find(std::string(rule.name));
        if (found == entry.end()) {
            if (rule.required)
                return field_problem(index, rule.name, "missing");
            continue;
        }
        if (!has_type(*found, rule.type))
            return field_problem(index, rule.name,
                "expected " + std::string(describe_type(rule.type)) + ", got " + found->type_name());
    }
    if (format == Format::UrlTestData) {
        // Without "href" a mistyped "failure" would silently become a success case.
        if (!entry.value("failure", false) && !entry.contains("href"))
            return field_problem(index, "href", "missing (needed unless \"failure\" is true)");
        const std::string relative_to = entry.value("relativeTo", "");
        if (!relative_to.empty() && relative_to != "non-opaque-path-base" && relative_to != "any-base")
            return field_problem(index, "relativeTo", "unknown value " + as_json(relative_to));
    }
    if (format == Format::PercentEncoding) {
        for (const auto& [encoding, output] : entry["output"].items()) {
            if (!output.is_string())
                return field_problem(index, "output." + encoding, std::string("expected a string, got ") + output.type_name());
        }
    }
    return std::nullopt;
}

std::optional<std::string> check_entries(const json& tests, Format format)
{
    for (std::size_t index = 0; index < tests.size(); ++index) {
        if (std::optional<std::string> problem = check_entry(tests[index], index, format))
            return problem;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: url_conformance FILE\n";
        return 2;
    }
    const std::string_view path = argv[1];
    std::ifstream file(argv[1]);
    if (!file) {
        std::cerr << path << ": cannot open\n";
        return 2;
    }
    const json tests = json::parse(file, nullptr, false);
    if (tests.is_discarded()) {
        std::cerr << path << ": not valid JSON\n";
        return 2;
    }
    if (!tests.is_array()) {
        std::cerr << path << ": expected an array at the top level, got " << tests.type_name() << "\n";
        return 2;
    }
    const std::optional<Format> format = detect_format(tests);
    if (!format) {
        std::cerr << path << ": has no test\n";
        return 2;
    }
    if (const std::optional<std::string> problem = check_entries(tests, *format)) {
        std::cerr << path << ": " << *problem << "\n";
        return 2;
    }
    Runner runner;
    for (const json& test : tests) {
        if (!test.is_object())
            continue;  // comments
        if (format == Format::PercentEncoding && !test["output"].contains("utf-8"))
            continue;  // only UTF-8 applies: the parser has no other encoding
        switch (*format) {
        case Format::UrlTestData:
            run_url_test(runner, test);
            break;
        case Format::ToAscii:
            run_toascii_test(runner, test);
            break;
        case Format::PercentEncoding:
            run_percent_encoding_test(runner, test);
            break;
        }
        runner.end_case();
    }
    return runner.finish();
}
