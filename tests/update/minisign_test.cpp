/*
 * Tests verify_minisign against keys and signatures made by the real minisign tool. A
 * MinisignFiles object is shared by the whole suite and is built once in SetUpTestSuite, only if
 * the tool is on the PATH. It makes two key pairs, signs a 300000-byte package in prehashed and
 * legacy form, signs an empty file, and then deletes the secret keys. Each VerifyCase lambda
 * builds its Inputs from those files, often by rewriting one line of a signature file, and the
 * test compares the Status with the expected French message. All cases share one folder, so
 * scratch files such as changed.minisig are overwritten by later cases.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/updater.h"
#include "support/case_name.h"
#include "support/temp_directory.h"
#include "update/minisign.h"

// Keys and signatures come from the real minisign tool, made in a temporary
// folder (secret keys included) that is removed after the suite.

namespace ruvo::update {
namespace {

using testing_support::TempDirectory;
namespace fs = std::filesystem;

// Wraps the text in single quotes, and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s' for the shell.
std::string shell_quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Splits on '\n' and drops the separators; a final newline adds no empty line, so "a\nb\n" gives
// {"a","b"} while "a\n\nb" gives {"a","","b"}. Any '\r' stays in the line, and empty text gives no
// lines.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Appends the separator after every line, the last one included, so joined(lines_of(t)) rebuilds a
// file that ended with a newline.
std::string joined(const std::vector<std::string>& lines, const std::string& separator = "\n")
{
    std::string text;
    for (const std::string& line : lines)
        text += line + separator;
    return text;
}

std::string base64_encode(const std::string& bytes)
{
    // The encoded length from libsodium counts a terminating NUL, which is cut off below.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

// Decoding never makes more bytes than there are characters, so text.size() is always room enough.
// Since no characters are ignored, the input must be one unwrapped line of padded Base64. A
// failure is only a non-fatal expectation, and the test goes on with the shortened result.
std::string base64_decode(const std::string& text)
{
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    EXPECT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                                nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
              0);
    out.resize(length);
    return out;
}

// The minisign files of one run, and what the tool said about them.
class MinisignFiles {
public:
    // Order matters: the key pairs must exist before any signing, and the secret keys are deleted
    // only after every signature is made. -W makes keys without a password, -l makes a legacy
    // signature, and -t sets a trusted comment of our own. Each failing command adds a non-fatal
    // failure with the tool log, so later commands still run.
    MinisignFiles()
    {
        // A package larger than one read chunk, with every byte value.
        std::string package;
        // For example, i = 1 gives 7, and i = 251 gives (1757 + 1) & 0xFF = 222; the i / 251 term
        // shifts the byte sequence so the pattern does not repeat every 256 bytes.
        for (int i = 0; i < 300000; ++i)
            package += static_cast<char>((i * 7 + i / 251) & 0xFF);
        m_dir.write("package.tar.gz", package);
        m_dir.write("empty", "");
        run("minisign -G -W -p " + q("a.pub") + " -s " + q("a.key"));
        run("minisign -G -W -p " + q("b.pub") + " -s " + q("b.key"));
        run("minisign -S -s " + q("a.key") + " -m " + q("package.tar.gz") + " -x " + q("hashed.minisig"));
        run("minisign -S -l -s " + q("a.key") + " -m " + q("package.tar.gz") + " -x " + q("legacy.minisig"));
        run("minisign -S -s " + q("a.key") + " -t " + q("autre commentaire") + " -m " + q("package.tar.gz") + " -x "
            + q("other_comment.minisig"));
        run("minisign -S -s " + q("b.key") + " -m " + q("package.tar.gz") + " -x " + q("b.minisig"));
        run("minisign -S -s " + q("a.key") + " -m " + q("empty") + " -x " + q("empty.minisig"));
        // The tool's own verdicts, for the signatures the tests expect to pass.
        run("minisign -V -H -p " + q("a.pub") + " -m " + q("package.tar.gz") + " -x " + q("hashed.minisig"));
        run("minisign -V -p " + q("a.pub") + " -m " + q("package.tar.gz") + " -x " + q("legacy.minisig"));
        // Only the public keys and signatures are needed from here on.
        fs::remove(path("a.key"));
        fs::remove(path("b.key"));
    }

    [[nodiscard]] fs::path path(const std::string& name) const { return m_dir.path() / name; }
    [[nodiscard]] std::string text(const std::string& name) const { return m_dir.read(name); }

    // The file in Base64, made by coreutils' base64 (one line, or wrapped at 76 columns).
    [[nodiscard]] std::string encoded(const std::string& name, bool wrapped = false) const
    {
        // -w0 gives a single unwrapped line; without it coreutils wraps the output. q gives
        // absolute paths, so this command does not need the cd that run uses.
        std::string command = std::string("base64 ") + (wrapped ? "" : "-w0 ") + q(name) + " >" + q(name + ".b64");
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::string text = m_dir.read(name + ".b64");
        EXPECT_FALSE(text.empty()) << command;
        return text;
    }

    void write(const std::string& name, const std::string& content) const { m_dir.write(name, content); }

private:
    // An absolute path inside the temporary folder, quoted for the shell.
    [[nodiscard]] std::string q(const std::string& name) const { return shell_quote(path(name).string()); }

    // stdin comes from /dev/null so that the tool can never wait on a prompt. Output is appended
    // to tool.log, so the log shown on a failure holds every earlier command as well.
    void run(const std::string& command) const
    {
        std::string full = "cd " + shell_quote(m_dir.path().string()) + " && " + command + " </dev/null >>"
            + q("tool.log") + " 2>&1";
        if (std::system(full.c_str()) != 0)
            ADD_FAILURE() << command << "\n" << m_dir.read("tool.log");
    }

    TempDirectory m_dir;
};

// The three arguments of verify_minisign: the key and the signature as Base64 text, and the
// package on disk.
struct Inputs {
    std::string public_key;  // Base64
    std::string signature;   // Base64
    fs::path file;
};

struct VerifyCase {
    const char* name;
    // Run when the test runs, not at instantiation, because the files only exist once
    // SetUpTestSuite has made them.
    std::function<Inputs(const MinisignFiles&)> inputs;
    std::string expected;  // empty: verified
};

class VerifyMinisign : public testing::TestWithParam<VerifyCase> {
protected:
    static void SetUpTestSuite()
    {
        // Without the tool s_files stays null, and each case then fails at the ASSERT_NE below
        // rather than being skipped.
        if (std::system("command -v minisign >/dev/null 2>&1") == 0)
            s_files = std::make_unique<MinisignFiles>();
    }
    // Destroying MinisignFiles also destroys its TempDirectory, together with the files it made.
    static void TearDownTestSuite() { s_files.reset(); }

    static std::unique_ptr<MinisignFiles> s_files;
};

std::unique_ptr<MinisignFiles> VerifyMinisign::s_files;

TEST_P(VerifyMinisign, AcceptsOnlyWhatTheKeySigned)
{
    // sodium_init returns -1 on failure, and 0 or 1 otherwise; the Base64 helpers need it.
    ASSERT_EQ(sodium_init() < 0, false);
    ASSERT_NE(s_files, nullptr) << "the minisign tool is needed";
    const VerifyCase& c = GetParam();
    Inputs inputs = c.inputs(*s_files);
    Status status = verify_minisign(inputs.public_key, inputs.signature, inputs.file);
    // For an expected failure, a status that verifies is shown as "verified", so the mismatch
    // names what happened.
    if (c.expected.empty())
        EXPECT_TRUE(status) << status.error();
    else
        EXPECT_EQ(status ? std::string("verified") : status.error(), c.expected);
}

// Inputs with the key "a", the package and a signature file.
Inputs signed_package(const MinisignFiles& files, const std::string& signature_file)
{
    // Both the key and the signature go through coreutils base64 as single lines.
    return Inputs{files.encoded("a.pub"), files.encoded(signature_file), files.path("package.tar.gz")};
}

// Inputs with one line of hashed.minisig changed.
Inputs with_signature_line(const MinisignFiles& files, std::size_t index,
                           const std::function<std::string(const std::string&)>& change)
{
    std::vector<std::string> lines = lines_of(files.text("hashed.minisig"));
    lines.at(index) = change(lines.at(index));
    files.write("changed.minisig", joined(lines));
    return signed_package(files, "changed.minisig");
}

// One line of Base64 with bytes [from, from + replacement size) replaced.
std::string with_bytes(const std::string& line, std::size_t from, const std::string& replacement)
{
    // Replaces as many bytes as the replacement holds, so the length is unchanged. from plus the
    // replacement size must not pass the decoded length, or std::string::replace shortens nothing
    // and only overwrites up to the end.
    std::string bytes = base64_decode(line);
    bytes.replace(from, replacement.size(), replacement);
    return base64_encode(bytes);
}

std::string key_id_of(const MinisignFiles& files, const std::string& public_key_file)
{
    return base64_decode(lines_of(files.text(public_key_file)).at(1)).substr(2, 8);
}

// Signatures name the algorithm in their first two bytes ("ED" for prehashed, "Ed" for legacy),
// then the 8-byte key id, then the 64-byte signature. Cases that expect a refusal edit exactly one
// of these parts or one of the lines. Cases with an empty expected string must verify.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyMinisign,
    testing::Values(
        VerifyCase{"prehashed", [](const MinisignFiles& f) { return signed_package(f, "hashed.minisig"); }, ""},
        VerifyCase{"legacy", [](const MinisignFiles& f) { return signed_package(f, "legacy.minisig"); }, ""},
        VerifyCase{"own_trusted_comment",
                   [](const MinisignFiles& f) { return signed_package(f, "other_comment.minisig"); }, ""},
        VerifyCase{"empty_file",
                   [](const MinisignFiles& f) {
                       return Inputs{f.encoded("a.pub"), f.encoded("empty.minisig"), f.path("empty")};
                   },
                   ""},
        VerifyCase{"wrapped_base64",
                   [](const MinisignFiles& f) {
                       // Wrapped Base64 splits both inputs over several lines, so the verifier
                       // must skip the line breaks inside them.
                       return Inputs{f.encoded("a.pub", true), f.encoded("hashed.minisig", true),
                                     f.path("package.tar.gz")};
                   },
                   ""},
        VerifyCase{"crlf_lines",
                   [](const MinisignFiles& f) {
                       // Every line now ends in "\r\n", including the last one.
                       f.write("crlf.minisig", joined(lines_of(f.text("hashed.minisig")), "\r\n"));
                       return signed_package(f, "crlf.minisig");
                   },
                   ""},
        VerifyCase{"other_key", [](const MinisignFiles& f) { return signed_package(f, "b.minisig"); },
                   "clé de signature inconnue"},
        VerifyCase{"configured_key_did_not_sign_it",
                   [](const MinisignFiles& f) {
                       // The built-in update key never signed this package, so its key id cannot
                       // match the signature's.
                       return Inputs{std::string(config::UPDATE_PUBLIC_KEY), f.encoded("hashed.minisig"),
                                     f.path("package.tar.gz")};
                   },
                   "clé de signature inconnue"},
        VerifyCase{"other_key_claiming_our_id",
                   [](const MinisignFiles& f) {
                       std::vector<std::string> lines = lines_of(f.text("b.minisig"));
                       // Key b's signature now carries key a's id, so the key lookup succeeds and
                       // only the Ed25519 check can refuse it.
                       lines.at(1) = with_bytes(lines.at(1), 2, key_id_of(f, "a.pub"));
                       f.write("claiming.minisig", joined(lines));
                       return signed_package(f, "claiming.minisig");
                   },
                   "signature invalide"},
        VerifyCase{"tampered_file_prehashed",
                   [](const MinisignFiles& f) {
                       std::string package = f.text("package.tar.gz");
                       package[150000] = static_cast<char>(package[150000] ^ 0x01);
                       f.write("tampered.tar.gz", package);
                       return Inputs{f.encoded("a.pub"), f.encoded("hashed.minisig"), f.path("tampered.tar.gz")};
                   },
                   "signature invalide"},
        VerifyCase{"tampered_file_legacy",
                   [](const MinisignFiles& f) {
                       // The package grows by one byte, which the whole-file legacy signature must
                       // catch.
                       f.write("longer.tar.gz", f.text("package.tar.gz") + "x");
                       return Inputs{f.encoded("a.pub"), f.encoded("legacy.minisig"), f.path("longer.tar.gz")};
                   },
                   "signature invalide"},
        VerifyCase{"prehashed_claimed_legacy",
                   [](const MinisignFiles& f) {
                       // Turns "ED" into "Ed", so the prehashed signature is checked as if it
                       // covered the whole file.
                       return with_signature_line(f, 1, [](const std::string& line) { return with_bytes(line, 0, "Ed"); });
                   },
                   "signature invalide"},
        VerifyCase{"unknown_algorithm",
                   [](const MinisignFiles& f) {
                       // An algorithm tag that is neither "ED" nor "Ed".
                       return with_signature_line(f, 1, [](const std::string& line) { return with_bytes(line, 0, "EX"); });
                   },
                   "signature illisible"},
        VerifyCase{"tampered_trusted_comment",
                   [](const MinisignFiles& f) {
                       // Adds text to the trusted comment line that the global signature covers.
                       return with_signature_line(f, 2, [](const std::string& line) { return line + " version:9.9.9"; });
                   },
                   "commentaire de confiance falsifié"},
        VerifyCase{"tampered_trusted_comment_legacy",
                   [](const MinisignFiles& f) {
                       std::vector<std::string> lines = lines_of(f.text("legacy.minisig"));
                       // Changes the last character of the legacy trusted comment, whatever that
                       // character is.
                       lines.at(2).back() = lines.at(2).back() == 'x' ? 'y' : 'x';
                       f.write("changed.minisig", joined(lines));
                       return signed_package(f, "changed.minisig");
                   },
                   "commentaire de confiance falsifié"},
        // The comment and global signature of the same key's signature of another file.
        VerifyCase{"trusted_comment_of_another_signature",
                   [](const MinisignFiles& f) {
                       // The comment and global signature from empty.minisig are both validly made
                       // by key a. However, the global signature covers the signature of the empty
                       // file, not this one, so the pairing fails.
                       std::vector<std::string> lines = lines_of(f.text("hashed.minisig"));
                       std::vector<std::string> other = lines_of(f.text("empty.minisig"));
                       lines.at(2) = other.at(2);
                       lines.at(3) = other.at(3);
                       f.write("mixed.minisig", joined(lines));
                       return signed_package(f, "mixed.minisig");
                   },
                   "commentaire de confiance falsifié"},
        VerifyCase{"truncated_signature_file",
                   [](const MinisignFiles& f) {
                       std::vector<std::string> lines = lines_of(f.text("hashed.minisig"));
                       // Keeps only the untrusted comment and the signature line.
                       lines.resize(2);
                       f.write("short.minisig", joined(lines));
                       return signed_package(f, "short.minisig");
                   },
                   "signature illisible"},
        VerifyCase{"truncated_signature_line",
                   [](const MinisignFiles& f) {
                       return with_signature_line(f, 1, [](const std::string& line) {
                           // 70 bytes is shorter than the 2 + 8 + 64 bytes of a full signature
                           // line.
                           return base64_encode(base64_decode(line).substr(0, 70));
                       });
                   },
                   "signature illisible"},
        VerifyCase{"truncated_base64",
                   [](const MinisignFiles& f) {
                       Inputs inputs = signed_package(f, "hashed.minisig");
                       // Cutting 7 characters off the encoded file leaves Base64 that does not
                       // decode.
                       inputs.signature.resize(inputs.signature.size() - 7);
                       return inputs;
                   },
                   "signature illisible"},
        VerifyCase{"garbage_base64",
                   [](const MinisignFiles& f) {
                       Inputs inputs = signed_package(f, "hashed.minisig");
                       inputs.signature = "!!pas du base64!!";
                       return inputs;
                   },
                   "signature illisible"},
        VerifyCase{"base64_of_garbage",
                   [](const MinisignFiles& f) {
                       Inputs inputs = signed_package(f, "hashed.minisig");
                       // Valid Base64 whose content has none of the minisign lines.
                       inputs.signature = base64_encode("n'importe quoi\n");
                       return inputs;
                   },
                   "signature illisible"},
        VerifyCase{"empty_signature",
                   [](const MinisignFiles& f) {
                       Inputs inputs = signed_package(f, "hashed.minisig");
                       inputs.signature.clear();
                       return inputs;
                   },
                   "signature illisible"},
        VerifyCase{"signature_as_public_key",
                   [](const MinisignFiles& f) {
                       Inputs inputs = signed_package(f, "hashed.minisig");
                       // A signature file in place of the key decodes as Base64 but is not a
                       // public key.
                       inputs.public_key = inputs.signature;
                       return inputs;
                   },
                   "clé publique illisible"},
        VerifyCase{"garbage_public_key",
                   [](const MinisignFiles& f) {
                       Inputs inputs = signed_package(f, "hashed.minisig");
                       inputs.public_key = "@@@";
                       return inputs;
                   },
                   "clé publique illisible"},
        VerifyCase{"missing_package",
                   [](const MinisignFiles& f) {
                       Inputs inputs = signed_package(f, "hashed.minisig");
                       inputs.file = f.path("absent.tar.gz");
                       return inputs;
                   },
                   "paquet illisible"},
        VerifyCase{"directory_as_package",
                   [](const MinisignFiles& f) {
                       Inputs inputs = signed_package(f, "hashed.minisig");
                       // Appending an empty name gives the temporary folder itself.
                       inputs.file = f.path("");
                       return inputs;
                   },
                   "paquet illisible"},
        VerifyCase{"legacy_too_large",
                   [](const MinisignFiles& f) {
                       // Sparse: nothing is written, only the size counts.
                       f.write("huge.tar.gz", "");
                       // One byte past MAX_LEGACY_SIGNED_BYTES; with a legacy signature that is
                       // enough to be refused.
                       fs::resize_file(f.path("huge.tar.gz"), MAX_LEGACY_SIGNED_BYTES + 1);
                       return Inputs{f.encoded("a.pub"), f.encoded("legacy.minisig"), f.path("huge.tar.gz")};
                   },
                   "paquet trop volumineux"}),
    testing_support::CaseName());

}  // namespace
}  // namespace ruvo::update
