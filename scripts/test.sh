#!/usr/bin/env bash
# Builds and runs the whole test suite twice: a normal build and one with the
# address and undefined-behaviour sanitizers; between them the Windows
# run-time and its program tests under Wine (scripts/windows.sh) and the web
# run-time in a browser (scripts/web.sh). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# The window tests each start an X server of their own (xvfb-run -a), one at
# a time; now and then a server does not come up in time for its program.
# They get one more try; a test that fails twice fails the run.
run_tests() {
  ctest --output-on-failure -j"$jobs" -LE desktop &&
  ctest --output-on-failure -L desktop --repeat until-pass:2
}
scripts/setup.sh build
(cd build && run_tests)
# The Windows run-time, cross-built, and the program tests on it under Wine.
scripts/windows.sh build
scripts/web.sh build
scripts/setup.sh build-asan -DKESTO_SANITIZE=ON -DKESTO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && run_tests)
