#!/usr/bin/env bash
# Builds the sanitizer variant (AddressSanitizer and UndefinedBehaviorSanitizer; with clang also the
# unsigned overflow checks, which GCC does not offer) and runs under it the C++ unit tests, the
# Python tests and the API fuzz with huge qubit counts (FUZZ_CALLS calls, 100 000 by default).
# CXX=g++ or CXX=clang++ picks the compiler. Extra arguments go to pytest.
set -euo pipefail
cd "$(dirname "$0")/.."

python=$(python3 -c 'import sys; print(sys.executable)')
# What the tests need, without building the regular module.
"$python" -m pip install --quiet $("$python" -c \
    'import tomllib; print(" ".join(tomllib.load(open("pyproject.toml", "rb"))["project"]["optional-dependencies"]["test"]))')

# CXX picks the compiler; otherwise clang++ where installed, else g++.
compiler=${CXX:-$(command -v clang++ || echo g++)}
if "$compiler" --version | grep -q clang; then
    asan=libclang_rt.asan-x86_64.so
else
    echo "NOTE: GCC builds without -fsanitize=unsigned-integer-overflow (clang++ offers it; Debian: clang)"
    asan=libasan.so
fi
# The sanitizer runtime goes first. The C++ runtime follows it: Python does not load libstdc++, and the
# runtime's interceptor of __cxa_throw looks for the real one only as it starts (GCC's aborts on the first
# throw, "real___cxa_throw" CHECK failed, unless libstdc++ is already loaded).
runtime=""
for library in "$asan" libstdc++.so; do
    path=$("$compiler" -print-file-name="$library")
    # A compiler that does not find a library prints its bare name back.
    if [ "$path" = "$library" ] || [ ! -e "$path" ]; then
        echo "ERROR: $compiler does not find $library" >&2
        exit 1
    fi
    runtime="$runtime${runtime:+ }$(realpath "$path")"
done

build=build/sanitized
CXX=$compiler cmake -S . -B "$build" -G Ninja -DCHECKPICKER_TESTS=ON -DCHECKPICKER_SANITIZE=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPython_EXECUTABLE="$python" >/dev/null
cmake --build "$build" -j "$(nproc)"

# Python itself is not built with the sanitizers: their runtime is loaded first, leaks (the
# interpreter's own) are not reported, and an error aborts, so that the fuzz counts it as a crash.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:abort_on_error=1

"$build/unit_tests" --gtest_brief=1

# The package as an install lays it out: its sources with the sanitized checkpicker._core inside.
package="$build/package"
rm -rf "$package" && mkdir -p "$package"
cp -r python/checkpicker "$package/"
cp "$build"/_core*.so "$package/checkpicker/"
paths="$PWD/$build:$PWD/$package"

status=0
# The browser tests start chromedriver and Chromium, which do not run with the sanitizer runtime
# preloaded; they exercise no C++ of ours beyond what the other tests do.
LD_PRELOAD="$runtime" PYTHONPATH="$paths" CHECKPICKER_TESTING_MODULE_DIR="$PWD/$build/testing_module" \
    "$python" -m pytest -p no:cacheprovider --ignore=tests/test_report_browser.py "$@" || status=$?

LD_PRELOAD="$runtime" PYTHONPATH="$paths" \
    "$python" tools/fuzz_api.py --calls "${FUZZ_CALLS:-100000}" --logs build/fuzz-logs-sanitized || status=$?
exit "$status"
