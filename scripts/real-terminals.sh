#!/usr/bin/env bash
# Runs ZCG in real terminals (xterm, sakura, a VTE terminal, rxvt-unicode
# and kitty under Xvfb, and tmux panes), resizes them asleep and with the
# menu up, and compares every screen with what the same terminal shows for
# the same steps without the pop-up. A manual check, not one of the tests:
# it prints one line per case, keeps failing screens in
# build-realterm/failures and exits non-zero if any case fails. Options go
# to scripts/real_terminals.py (--terminals
# xterm,sakura,urxvt,kitty,tmux,tmux-split, --cases TEXT, --failures DIR;
# --self-check runs each case twice without the pop-up, which must pass).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh python3 tmux xvfb xterm sakura rxvt-unicode kitty libgl1-mesa-dri \
  xdotool x11-apps x11-utils imagemagick xfonts-base fonts-dejavu-core
dir=build-realterm
log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "zcg: building in $dir" >&2
if ! { cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZCG_TESTS=OFF &&
       ninja -C "$dir" -j8 zcg; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "zcg: the build failed" >&2
  exit 1
fi
rm -f "$log"
trap - EXIT
exec python3 scripts/real_terminals.py --zcg "$dir/src/zcg" --failures "$dir/failures" "$@"
