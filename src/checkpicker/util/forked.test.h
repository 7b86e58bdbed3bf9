// Running a computation in a forked child and reading its result back, for tests of what a fresh
// process does (a pool started with a given worker count, a generator reseeded after fork).
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <type_traits>

namespace checkpicker {

// compute() in a child process, its result (plain bytes) read back through a pipe; a value
// initialised result (and a test failure) when the child cannot report it.
template <class Compute>
auto in_forked_child(Compute compute) -> decltype(compute()) {
    using Result = decltype(compute());
    static_assert(std::is_trivially_copy_constructible_v<Result> && std::is_trivially_destructible_v<Result>);
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        const Result value = compute();
        const bool written = write(fds[1], &value, sizeof value) == sizeof value;
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    Result value{};
    EXPECT_EQ(read(fds[0], &value, sizeof value), ssize_t(sizeof value));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return value;
}

}  // namespace checkpicker
