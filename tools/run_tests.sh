#!/usr/bin/env bash
# Installs what the tests need and runs every test: the C++ formatting, the stubs, the Python linter, the C++
# unit tests, then the Python tests.
set -euo pipefail
cd "$(dirname "$0")/.."

python=$(python3 -c 'import sys; print(sys.executable)')

# GoogleTest comes from Debian; root with apt installs it, anyone else gets the visible skip below.
if [ ! -f /usr/include/gtest/gtest.h ] && [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    apt-get update -qq
    apt-get install -y -qq libgtest-dev
fi

# Formatting fails in seconds, before the build; clang-format is the test extra's pinned wheel.
"$python" -m pip install --quiet "$("$python" -c 'import tomllib
test = tomllib.load(open("pyproject.toml", "rb"))["project"]["optional-dependencies"]["test"]
print(next(r for r in test if r.startswith("clang-format")))')"
git ls-files -z -- '*.h' '*.hh' '*.hpp' '*.cc' '*.cpp' '*.cxx' '*.c' '*.inl' |
    xargs -0 -r "$python" -c 'from clang_format import clang_format; clang_format()' --dry-run --Werror

# One build serves both: the wheel is built in $build with the unit tests and the testing module (which
# exposes internals to the Python oracle tests) switched on, and only the extension modules are installed.
build=build/tests
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
"$python" -m pip install --quiet ".[test]" --config-settings=build-dir="$build" \
    --config-settings=cmake.define.CHECKPICKER_TESTS=ON
# The stubs are written by hand, so nothing else keeps them true to the modules just installed.
"$python" -m mypy.stubtest --mypy-config-file pyproject.toml _internal_r checkpicker._core
# The Python code keeps the habits pyproject.toml declares for it.
"$python" -m ruff check --quiet .
if [ -f "$build/gtest-missing" ]; then
    echo "SKIPPED: the C++ unit tests, because GoogleTest is not installed (Debian: libgtest-dev)"
else
    ctest --test-dir "$build" --output-on-failure --no-tests=error
fi

status=0
CHECKPICKER_TESTING_MODULE_DIR="$PWD/$build/testing_module" "$python" -m pytest "$@" || status=$?
if [ "$status" -eq 5 ]; then
    echo "FAILED: pytest collected no test"
fi
exit "$status"
