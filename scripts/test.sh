#!/usr/bin/env bash
# Installs what is missing (the program's packages and the tests' own), builds
# Marlo twice (plain and with the address and undefined-behaviour sanitizers)
# and runs every test in both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-owner.sh
bash scripts/install-deps.sh program test
bash scripts/print-queues.sh

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
jobs=$(nproc)

status=0
for preset in default asan; do
    echo "=== build: $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j"$jobs"
    echo "=== tests: $preset"
    ctest --preset "$preset" -j"$jobs" || status=1
done
exit $status
