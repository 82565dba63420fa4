#!/usr/bin/env bash
# Installs what is missing (the program's packages and the benchmarks' own),
# builds every benchmark (the "bench" preset) and runs them one after
# another, printing each figure beside its reference:
#     <figure> ours=<ms> ref=<ms> ratio=<ours/ref>
# Extra arguments go to every benchmark (for example --long).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-owner.sh
bash scripts/install-deps.sh program bench
bash scripts/print-queues.sh
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)"
status=0
for bench in build/bench/bench_*; do
    [ -x "$bench" ] && [ -f "$bench" ] || continue
    echo "=== $(basename "$bench")"
    "$bench" "$@" || { echo "$(basename "$bench") failed"; status=1; }
done
exit $status
