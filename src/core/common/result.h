#pragma once

#include <string>
#include <utility>
#include <variant>

namespace ruvo {

// What went wrong, for callers that act on the kind rather than on the text.
enum class FailureKind {
    Other,
    InvalidInput,  // an argument, address or route that cannot be used
    NotFound,      // names something that does not exist (server, target, window)
    Unavailable,   // a resource that cannot be used now (poisoned settings, lost window)
    Refused,       // allowed in general, not from this caller or in this state
    Unsupported,   // not offered by this build or platform
    Io,            // the file system failed
    Network,       // a server could not be reached or answered wrongly
};

// A failure carries the French message shown to the user, byte for byte, and
// its kind. `Failure{"text"}` stays valid and means FailureKind::Other.
struct Failure {
    std::string message;
    FailureKind kind = FailureKind::Other;
    bool operator==(const Failure&) const = default;
};

// Success value or a Failure. Kept small and std::expected-shaped so that the
// fuzzing build (clang 14, whose concepts level libstdc++'s <expected> rejects)
// compiles the same code as GCC.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

    [[nodiscard]] bool has_value() const { return m_state.index() == 0; }
    explicit operator bool() const { return has_value(); }

    [[nodiscard]] T& value() & { return std::get<0>(m_state); }
    [[nodiscard]] const T& value() const& { return std::get<0>(m_state); }
    [[nodiscard]] T&& value() && { return std::get<0>(std::move(m_state)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    [[nodiscard]] const std::string& error() const { return std::get<1>(m_state).message; }
    [[nodiscard]] FailureKind kind() const { return std::get<1>(m_state).kind; }
    // For passing a failure on with its kind.
    [[nodiscard]] const Failure& failure() const { return std::get<1>(m_state); }

private:
    std::variant<T, Failure> m_state;
};

// For operations that only succeed or fail.
struct Done {
    bool operator==(const Done&) const = default;
};
using Status = Result<Done>;

inline Status ok() { return Done{}; }

}  // namespace ruvo
