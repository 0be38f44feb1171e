#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a short while from the
# seed corpus (FUZZ_SECONDS each, 12 by default). A crash, a sanitizer report
# or a hang fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh clang libclang-rt-14-dev
seconds=${FUZZ_SECONDS:-12}
dir=build-fuzz
CXX=clang++ cmake -S . -B "$dir" -G Ninja -DZCG_FUZZ=ON -DZCG_TESTS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$dir" $(cd fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//')
for source in fuzz/*_fuzz.cpp; do
  target=$(basename "$source" .cpp)
  corpus="$dir/corpus/${target%_fuzz}"
  mkdir -p "$corpus"
  echo "== $target for ${seconds}s"
  "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=15 -rss_limit_mb=2048 \
    -print_final_stats=1 "$corpus" "fuzz/corpus/${target%_fuzz}" 2>&1 | tail -n 12
done
