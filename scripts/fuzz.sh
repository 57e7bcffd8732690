#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each of them: first the crash
# reproducers kept in fuzz/NAME.repro/, then SECONDS of fuzzing over a copy of the seed corpus
# fuzz/NAME.in/. Exits non-zero on any crash, leak, timeout or broken property; the input that
# caused it is kept in build-fuzz/artifacts/ (copy it into fuzz/NAME.repro/ once it is fixed).
# When the corpus of published pages is there ("${XDG_CACHE_HOME:-$HOME/.cache}/zandrel-corpus"),
# the block-walk target also starts from pieces of its minified stylesheets.
#   scripts/fuzz.sh [SECONDS]   (default 60 per target)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
build="$root/build-fuzz"
# One target per fuzz/NAME_fuzz.cpp (the same list as CMake's ZANDREL_FUZZ_TARGETS).
targets=()
for source in "$root"/fuzz/*_fuzz.cpp; do
  targets+=("$(basename "$source" .cpp)")
done
# A run longer than this on one input is a loop that does not end.
options=(-timeout=10 -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZANDREL_FUZZ=ON -DZANDREL_BUILD_GUI=OFF -DZANDREL_BUILD_TESTS=OFF -DZANDREL_BUILD_DEMO=OFF \
  -DZANDREL_BUILD_BENCH=OFF >/dev/null
ninja -C "$build" -j "$(nproc)" fuzz_targets

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"
failed=()
for name in "${targets[@]}"; do
  target="$build/fuzz/$name"
  log="$build/$name.log"
  : >"$log"
  repro="$root/fuzz/$name.repro"
  if [ -d "$repro" ] && [ -n "$(ls -A "$repro")" ]; then
    echo "$name: replaying $repro"
    if ! "$target" "${options[@]}" "$repro"/* >>"$log" 2>&1; then
      failed+=("$name (a reproducer)")
      tail -n 30 "$log"
      continue
    fi
  fi
  corpus="$work/$name"
  mkdir -p "$corpus"
  cp "$root/fuzz/$name.in/"* "$corpus/"
  if [ "$name" = block_walk_fuzz ]; then
    # Pieces of real minified stylesheets (not kept in the repository), walked with "{" "}".
    real="${XDG_CACHE_HOME:-$HOME/.cache}/zandrel-corpus/sites"
    if [ -d "$real" ]; then
      find "$real" -name '*.min.css' -size +100k 2>/dev/null | head -n 4 | while read -r css; do
        { printf '\x35{\n}\n'; head -c 6000 "$css"; } >"$corpus/real-$(basename "$css")"
      done
    fi
  fi
  echo "$name: fuzzing for $seconds s"
  if ! "$target" "${options[@]}" -max_total_time="$seconds" \
    -artifact_prefix="$build/artifacts/$name-" "$corpus" >>"$log" 2>&1; then
    failed+=("$name")
    tail -n 40 "$log"
    continue
  fi
  grep -E '^stat::number_of_executed_units' "$log" | tail -n 1 || true
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing failed: ${failed[*]} (logs in $build, inputs in $build/artifacts)" >&2
  exit 1
fi
echo "fuzzing passed"
