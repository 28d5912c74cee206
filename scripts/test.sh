#!/usr/bin/env bash
# Installs what is missing, builds the program and its tests, and runs every
# test suite through CTest. Exits non-zero when anything fails.
#   SANITIZE=address,undefined scripts/test.sh   the same under sanitizers
#   SANITIZE=thread scripts/test.sh
#   EXTRA_CMAKE_ARGS=-DUPLOADER_BUILD_UI=OFF scripts/test.sh   without the windows
# Further arguments go to ctest (for example -E '^ui_tests$' to leave out
# the window tests).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test
sanitize=${SANITIZE:-}
build=build/test${sanitize:+-${sanitize//,/-}}
compiler=()
if [ -n "$sanitize" ]; then
  compiler=(-DCMAKE_CXX_COMPILER=clang++)
fi
read -r -a extra <<<"${EXTRA_CMAKE_ARGS:-}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE="$sanitize" \
  "${compiler[@]}" "${extra[@]}"
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
# Qt's own libraries are not built with the thread sanitizer; their internal
# synchronisation is invisible to it and is suppressed (tests/tsan.supp).
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp ${TSAN_OPTIONS:-}"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 "$@"
