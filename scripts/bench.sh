#!/usr/bin/env bash
# Installs what is missing, builds every benchmark and runs them one after
# another, printing each figure beside its reference:
#     <figure> ours=<ms> ref=<ms> ratio=<ours/ref>
# Extra arguments go to every benchmark (for example --long).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/print-queues.sh
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"
status=0
for bench in build/bench/bench_*; do
    [ -x "$bench" ] && [ -f "$bench" ] || continue
    echo "=== $(basename "$bench")"
    "$bench" "$@" || { echo "$(basename "$bench") failed"; status=1; }
done
exit $status
