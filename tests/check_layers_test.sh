#!/usr/bin/env bash
# scripts/check-layers on small trees: it passes includes that go downwards or stay in their
# layer, and fails an upward include and a directory that no row names.
set -uo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

expect() {  # expect pass|fail MESSAGE-PART
  local want=$1 part=${2:-} out status=0
  out=$("$check" "$tree" 2>&1) || status=$?
  if [[ $want == pass && $status -ne 0 ]] || [[ $want == fail && $status -eq 0 ]]; then
    echo "expected the check to $want, it exited $status: $out"
    failures=$((failures + 1))
  elif [[ -n $part && $out != *"$part"* ]]; then
    echo "expected \"$part\" in: $out"
    failures=$((failures + 1))
  fi
}

mkdir -p "$tree/platform" "$tree/screen" "$tree/editors" "$tree/shell"
echo '#include <vector>' >"$tree/platform/machine.h"
printf '#include "platform/machine.h"\n#include "screen/other.h"\n#include "other.h"\n' \
  >"$tree/screen/screen.cpp"
printf '#include "screen/screen.h"\n' >"$tree/editors/macros.cpp"
printf '#include "editors/macros.h"\n' >"$tree/shell/main_menu.cpp"
expect pass

printf '#include "platform/machine.h"\n  #  include "editors/macros.h"\n' >"$tree/screen/prompts.cpp"
expect fail 'src/screen/prompts.cpp:2 includes "editors/macros.h" from editors'
rm "$tree/screen/prompts.cpp"

mkdir -p "$tree/gadgets"
echo '' >"$tree/gadgets/gadget.h"
expect fail 'src/gadgets/gadget.h: its directory has no row'

exit $((failures > 0))
