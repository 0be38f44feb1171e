#!/usr/bin/env bash
# Builds ZCG for use (installing what is missing) and starts it in this
# terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
dir=build-release
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZCG_TESTS=OFF >/dev/null
ninja -C "$dir" zcg >/dev/null
exec "$dir/src/machine/terminal/zcg"
