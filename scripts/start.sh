#!/usr/bin/env bash
# Builds ZCG for use (installing what is missing) and starts it in this
# terminal.
set -euo pipefail
here=$PWD
cd "$(dirname "$0")/.."
top=$PWD
scripts/install-deps.sh
dir=build-release
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZCG_TESTS=OFF >/dev/null
ninja -C "$dir" zcg >/dev/null
# The shell starts where the user was, not in the source tree.
cd "$here"
exec "$top/$dir/src/zcg"
