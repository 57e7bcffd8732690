#!/usr/bin/env bash
# The layer check: passes on the real tree and on a sound fixture, and fails on a fixture with an
# include that points up and one that points into a folder that is no layer, naming each.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
check="$here/../../scripts/check_layers.sh"
failed=0
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
fail() { echo "FAILED: $*"; failed=1; }

"$check" "$here/../../src" >"$log" 2>&1 || fail "src/ has includes that point up: $(cat "$log")"
"$check" "$here/sound" >"$log" 2>&1 || fail "the sound fixture was refused: $(cat "$log")"

out="$("$check" "$here/upward" 2>&1)"
rc=$?
[ "$rc" -eq 1 ] || fail "upward fixture: exit $rc, expected 1"
grep -qx 'text/words.cpp:3: include "scan/finder.h" points up from text/ to scan/' <<<"$out" ||
  fail "upward include not named: $out"
grep -qx 'scan/finder.cpp:3: include "gadgets/thing.h" is not in a layer folder' <<<"$out" ||
  fail "include outside the layers not named: $out"
[ "$(wc -l <<<"$out")" -eq 2 ] || fail "expected exactly two findings: $out"

[ "$failed" -eq 0 ] && echo "layer check: 1 passed, 0 failed" || echo "layer check: 0 passed, 1 failed"
exit $failed
