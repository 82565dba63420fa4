#!/usr/bin/env bash
# Installs what building and running Marlo needs and is missing, builds the
# program alone (the "app" preset: no tests, no benchmarks) and starts it with
# the arguments given. `--build-only` stops after the build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-owner.sh
bash scripts/install-deps.sh program
cmake --preset app >/dev/null
cmake --build --preset app -j"$(nproc)" --target marlo
if [ "${1:-}" = "--build-only" ]; then
    exit 0
fi
give_builds_back
exec ./build/src/marlo "$@"
