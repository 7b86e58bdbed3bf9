#!/usr/bin/env bash
# Installs what the tests need and runs every test: the C++ unit tests, then the Python tests.
set -euo pipefail
cd "$(dirname "$0")/.."

python=$(python3 -c 'import sys; print(sys.executable)')
"$python" -m pip install --quiet ".[test]"

# The unit tests and the testing module that exposes internals to the Python oracle tests.
build=build/tests
cmake -S . -B "$build" -G Ninja -DCHECKPICKER_TESTS=ON -DPython_EXECUTABLE="$python" >/dev/null
cmake --build "$build" -j "$(nproc)"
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
