#!/usr/bin/env bash
# scripts/install-deps on a system without apt: with the build tools there, building goes on
# and the tests' needs are named; without them, it fails and names what building needs.
set -uo pipefail
script=$1
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
failures=0

# Only the build tools on PATH: no apt-get, no dpkg-query.
for tool in bash cmake make c++ pkg-config; do
  ln -s "$(command -v "$tool")" "$bin/$tool"
done

expect() {  # expect STATUS MESSAGE-PART ARGS...: the status and a part of what it printed
  local want=$1 part=$2 out status=0
  shift 2
  out=$(PATH=$bin bash "$script" "$@" 2>&1) || status=$?
  if [[ $status -ne $want ]]; then
    echo "install-deps $*: exit $status, expected $want: $out"
    failures=$((failures + 1))
  elif [[ -n $part && $out != *"$part"* ]] || [[ -z $part && -n $out ]]; then
    echo "install-deps $*: expected \"$part\" in: $out"
    failures=$((failures + 1))
  fi
}

expect 0 "" --build
expect 1 "the tests also need:"
rm "$bin/cmake"
expect 1 "Building needs:" --build
expect 1 "cmake 3.25 or later"

exit $((failures > 0))
