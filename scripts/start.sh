#!/usr/bin/env bash
# Builds ZCG for use (installing what is missing) and starts it in this
# terminal. Options after the script's name go to zcg (--hot-key KEY, ...).
set -euo pipefail
here=$PWD
cd "$(dirname "$0")/.."
top=$PWD
scripts/install-deps.sh
dir=build-release
log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "zcg: building in $dir" >&2
if ! { cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZCG_TESTS=OFF &&
       ninja -C "$dir" zcg; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "zcg: the build failed" >&2
  exit 1
fi
rm -f "$log"
trap - EXIT
# The shell starts where the user was, not in the source tree.
cd "$here"
exec "$top/$dir/src/zcg" "$@"
