#!/usr/bin/env bash
# Builds ZCG in Release and prints the side-by-side figures: relay
# throughput of four workloads (a coloured log, CUP repaints, a scroll
# region, 24-bit cells) at 80 x 25 and 200 x 60 against a raw
# pseudo-terminal, a bare relay, tmux and GNU screen (installed when
# missing), with CPU time and peak memory; libvterm's own parse-only speed;
# memory (ZCG's also by process and kind), CPU time and wake-ups while
# idle; keystroke-to-echo latency with no load and under two floods; then
# ZCG's own figures for the hot key and the menu. Options go to bench/side_by_side.py (--help lists them, such as
# --runs, --workloads, --sizes and --loads for a quicker run).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh tmux screen python3
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZCG_TESTS=OFF >/dev/null
ninja -C build-release zcg zcg_bench vterm_parse_bench hosted_screen_bench bare_relay flood_echo
export LC_ALL=C.UTF-8
python3 bench/side_by_side.py --zcg build-release/src/zcg \
  --bare-relay build-release/bench/bare_relay \
  --flood-echo build-release/bench/flood_echo \
  --vterm-parse build-release/bench/vterm_parse_bench \
  --hosted-screen build-release/bench/hosted_screen_bench "$@"
echo
build-release/bench/zcg_bench
