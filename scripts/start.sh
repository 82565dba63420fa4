#!/usr/bin/env bash
# Installs what is missing, builds Marlo and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target marlo
exec ./build/src/marlo "$@"
