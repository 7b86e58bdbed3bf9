// The system's one kind of failure: a broken precondition that stops the call.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace checkpicker {

// A fatal error of the system. Its message is what the caller sees, as is: kept whole, since a
// caller's text inside it (a gate name) may hold a NUL that what() would cut at.
class FatalError : public std::runtime_error {
   public:
    explicit FatalError(const std::string &message) : std::runtime_error(message), message_(message) {}
    const std::string &message() const { return message_; }

   private:
    std::string message_;
};

[[noreturn]] void throw_index_error(uint64_t index, uint64_t length);
[[noreturn]] void throw_absent_value(const char *what);

inline void check_index(uint64_t index, uint64_t length) {
    if (index >= length) {
        throw_index_error(index, length);
    }
}

// Checked element access for anything whose index comes from a caller.
template <class Container>
auto at(Container &container, uint64_t index) -> decltype(container[index]) {
    check_index(index, container.size());
    return container[index];
}

// The value of an optional that the call cannot do without.
template <class T>
T &require(std::optional<T> &value, const char *what) {
    if (!value) {
        throw_absent_value(what);
    }
    return *value;
}

template <class T>
const T &require(const std::optional<T> &value, const char *what) {
    if (!value) {
        throw_absent_value(what);
    }
    return *value;
}

}  // namespace checkpicker
