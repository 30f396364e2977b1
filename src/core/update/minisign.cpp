/*
 * Verifies a file against a minisign public key and signature, each given as Base64 of its whole
 * text file. verify_minisign initializes libsodium, parses the key and the signature into
 * PublicKey and Signature, and requires their key ids to match. signed_message then builds the
 * signed message, which is the file bytes for "Ed" and the file's BLAKE2b-512 hash for "ED", and
 * the Ed25519 signature is checked over it. A second Ed25519 check, over the signature bytes
 * followed by the trusted comment, ties that comment to the same key. The steps run in this order,
 * and each failure returns its own message.
 */
#include "update/minisign.h"

#include <sodium.h>

#include <array>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace ruvo::update {

namespace {

constexpr std::size_t KEY_ID_BYTES = 8;
constexpr std::size_t ALGORITHM_BYTES = 2;
// Decoded key line: 2 algorithm bytes, 8 key-id bytes and 32 key bytes, 42 in all.
constexpr std::size_t PUBLIC_KEY_FILE_BYTES = ALGORITHM_BYTES + KEY_ID_BYTES + crypto_sign_PUBLICKEYBYTES;
// Decoded signature line: 2 + 8 + 64 = 74 bytes.
constexpr std::size_t SIGNATURE_LINE_BYTES = ALGORITHM_BYTES + KEY_ID_BYTES + crypto_sign_BYTES;
// 64 bytes: the BLAKE2b-512 output that the prehashed form signs.
constexpr std::size_t PREHASH_BYTES = crypto_generichash_BYTES_MAX;
// A signature or key file is a few hundred bytes; comments are short lines.
constexpr std::size_t MAX_ENCODED_FILE_BYTES = 16 * 1024;
// Read size for the package, whether it is hashed or accumulated.
constexpr std::size_t READ_CHUNK_BYTES = 64 * 1024;

constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment: ";
constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";
// parse_public_key accepts only this tag; a signature may carry either one.
constexpr std::string_view ALGORITHM_LEGACY = "Ed";
constexpr std::string_view ALGORITHM_PREHASHED = "ED";

struct PublicKey {
    std::string key_id;
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

// Key id and signature come from the second line of the signature file, trusted_comment from the
// third without its prefix, global_signature from the fourth.
struct Signature {
    bool prehashed = false;
    std::string key_id;
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    std::string trusted_comment;
    std::array<unsigned char, crypto_sign_BYTES> global_signature{};
};

Failure failure(std::string_view message, FailureKind kind = FailureKind::InvalidInput)
{
    return Failure{std::string(message), kind};
}

// Standard Base64 with padding; `whitespace` lets line breaks and spaces through.
std::optional<std::string> decode_base64(std::string_view text, bool whitespace)
{
    // Room for 3 bytes per 4 characters plus slack, so skipped whitespace only over-allocates.
    // Example: 88 characters give 69 bytes of room for at most 66 decoded.
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    int status = sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                                   text.size(), whitespace ? " \t\r\n" : nullptr, &length, &end,
                                   sodium_base64_VARIANT_ORIGINAL);
    // Decoding must consume the whole text; if libsodium stopped early at a character, the input
    // is refused.
    if (status != 0 || end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

// The lines of a small text file, without their "\n" or "\r\n"; a final line
// break adds no line.
std::vector<std::string_view> text_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    // Example: "a\r\nb\n" gives "a" and "b"; "a\n\nb" keeps the empty middle line.
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<std::string> decode_file(std::string_view base64)
{
    // The size is checked before decoding, which bounds the work on oversized input.
    if (base64.size() > MAX_ENCODED_FILE_BYTES)
        return std::nullopt;
    return decode_base64(base64, true);
}

// The caller must pass at least N bytes; the length checks in both parsers guarantee it.
template <std::size_t N>
void copy_bytes(std::string_view from, std::array<unsigned char, N>& to)
{
    for (std::size_t i = 0; i < N; ++i)
        to[i] = static_cast<unsigned char>(from[i]);
}

std::optional<PublicKey> parse_public_key(std::string_view base64)
{
    auto file = decode_file(base64);
    if (!file)
        return std::nullopt;
    std::vector<std::string_view> lines = text_lines(*file);
    // Exactly two lines, untrusted comment and key line; any extra line, even an empty one before
    // the final break, fails.
    if (lines.size() != 2 || !lines[0].starts_with(UNTRUSTED_PREFIX))
        return std::nullopt;
    auto bytes = decode_base64(lines[1], false);
    if (!bytes || bytes->size() != PUBLIC_KEY_FILE_BYTES || !bytes->starts_with(ALGORITHM_LEGACY))
        return std::nullopt;
    PublicKey key;
    // The key id is bytes 2 to 9, and the key is the 32 bytes after them.
    key.key_id = bytes->substr(ALGORITHM_BYTES, KEY_ID_BYTES);
    copy_bytes(std::string_view(*bytes).substr(ALGORITHM_BYTES + KEY_ID_BYTES), key.key);
    return key;
}

std::optional<Signature> parse_signature(std::string_view base64)
{
    auto file = decode_file(base64);
    if (!file)
        return std::nullopt;
    std::vector<std::string_view> lines = text_lines(*file);
    // Exactly four lines: untrusted comment, signature line, trusted comment, global signature.
    if (lines.size() != 4 || !lines[0].starts_with(UNTRUSTED_PREFIX) || !lines[2].starts_with(TRUSTED_PREFIX))
        return std::nullopt;
    auto bytes = decode_base64(lines[1], false);
    auto global = decode_base64(lines[3], false);
    if (!bytes || bytes->size() != SIGNATURE_LINE_BYTES || !global || global->size() != crypto_sign_BYTES)
        return std::nullopt;
    std::string_view algorithm = std::string_view(*bytes).substr(0, ALGORITHM_BYTES);
    if (algorithm != ALGORITHM_LEGACY && algorithm != ALGORITHM_PREHASHED)
        return std::nullopt;
    Signature signature;
    signature.prehashed = algorithm == ALGORITHM_PREHASHED;
    signature.key_id = bytes->substr(ALGORITHM_BYTES, KEY_ID_BYTES);
    copy_bytes(std::string_view(*bytes).substr(ALGORITHM_BYTES + KEY_ID_BYTES), signature.signature);
    // Everything after the prefix is kept, spaces included, because the global signature covers it
    // byte for byte.
    signature.trusted_comment = std::string(lines[2].substr(TRUSTED_PREFIX.size()));
    copy_bytes(*global, signature.global_signature);
    return signature;
}

// What the Ed25519 signature covers: the whole file, or its BLAKE2b-512 hash.
Result<std::string> signed_message(const std::filesystem::path& file, bool prehashed)
{
    std::error_code error;
    // A missing path or a folder is reported as an unreadable package, not as a bad signature.
    if (!std::filesystem::is_regular_file(file, error))
        return failure(MESSAGE_PACKAGE_UNREADABLE, FailureKind::Io);
    std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error)
        return failure(MESSAGE_PACKAGE_UNREADABLE, FailureKind::Io);
    // Only the legacy form is bounded, since it holds the whole file in memory; the prehashed form
    // streams.
    if (!prehashed && size > MAX_LEGACY_SIGNED_BYTES)
        return failure(MESSAGE_PACKAGE_TOO_LARGE, FailureKind::Refused);

    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return failure(MESSAGE_PACKAGE_UNREADABLE, FailureKind::Io);
    crypto_generichash_state state;
    if (prehashed)
        crypto_generichash_init(&state, nullptr, 0, PREHASH_BYTES);
    std::string whole;
    std::vector<char> chunk(READ_CHUNK_BYTES);
    // The loop ends when a read reaches end of file and sets failbit; gcount still reports the
    // last partial chunk.
    while (stream) {
        stream.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        auto count = static_cast<std::size_t>(stream.gcount());
        if (prehashed) {
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(chunk.data()), count);
        } else {
            // The file may have grown since its size was read.
            if (whole.size() + count > MAX_LEGACY_SIGNED_BYTES)
                return failure(MESSAGE_PACKAGE_TOO_LARGE, FailureKind::Refused);
            whole.append(chunk.data(), count);
        }
    }
    // Only bad() marks a real read error; failbit at end of file is expected.
    if (stream.bad())
        return failure(MESSAGE_PACKAGE_UNREADABLE, FailureKind::Io);
    if (!prehashed)
        return whole;
    std::string hash(PREHASH_BYTES, '\0');
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(hash.data()), hash.size());
    return hash;
}

bool verify_detached(const std::array<unsigned char, crypto_sign_BYTES>& signature, std::string_view message,
                     const PublicKey& key)
{
    return crypto_sign_verify_detached(signature.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), key.key.data())
        == 0;
}

}  // namespace

Status verify_minisign(std::string_view public_key_base64, std::string_view signature_base64,
                       const std::filesystem::path& file)
{
    // sodium_init returns 1 when libsodium is already initialized, which also passes this test.
    if (sodium_init() < 0)
        return failure(MESSAGE_CRYPTO_UNAVAILABLE, FailureKind::Unavailable);
    auto key = parse_public_key(public_key_base64);
    if (!key)
        return failure(MESSAGE_PUBLIC_KEY_UNREADABLE);
    auto signature = parse_signature(signature_base64);
    if (!signature)
        return failure(MESSAGE_SIGNATURE_UNREADABLE);
    // Key ids are compared as raw bytes; a signature made by another key is refused before the
    // file is opened.
    if (signature->key_id != key->key_id)
        return failure(MESSAGE_UNKNOWN_KEY, FailureKind::Refused);

    auto message = signed_message(file, signature->prehashed);
    if (!message)
        return message.failure();
    if (!verify_detached(signature->signature, *message, *key))
        return failure(MESSAGE_SIGNATURE_INVALID, FailureKind::Refused);

    // Message of the global signature: the 64 signature bytes followed by the trusted comment
    // text.
    std::string global_message(reinterpret_cast<const char*>(signature->signature.data()), signature->signature.size());
    global_message += signature->trusted_comment;
    if (!verify_detached(signature->global_signature, global_message, *key))
        return failure(MESSAGE_TRUSTED_COMMENT_FORGED, FailureKind::Refused);
    return ok();
}

}  // namespace ruvo::update
