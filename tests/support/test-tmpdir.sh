#!/usr/bin/env bash
# test-tmpdir.sh prepare|check DIR: the temporary folder every test runs
# with. prepare empties it; check, after the other tests, fails when they
# left anything in it, names what, and empties it again.
set -euo pipefail
mode=$1
folder=$2
case "$mode" in
  prepare)
    rm -rf -- "$folder"
    mkdir -p -- "$folder"
    ;;
  check)
    left=$(find "$folder" -mindepth 1 -maxdepth 3 | head -n 50)
    rm -rf -- "$folder"
    mkdir -p -- "$folder"
    if [ -n "$left" ]; then
      echo "tests left these behind in their temporary folder:"
      echo "$left"
      exit 1
    fi
    echo "the temporary folder is empty"
    ;;
  *)
    echo "usage: test-tmpdir.sh prepare|check DIR" >&2
    exit 2
    ;;
esac
