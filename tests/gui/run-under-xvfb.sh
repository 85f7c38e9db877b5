#!/usr/bin/env bash
# run-under-xvfb.sh PROGRAM...: runs PROGRAM on a fresh Xvfb display of its
# own; Xvfb picks a free display number itself, so runs may go in parallel.
set -euo pipefail
number=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; rm -f "$number"' EXIT
for _ in $(seq 200); do [ -s "$number" ] && break; sleep 0.05; done
[ -s "$number" ] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -n1 "$number")" QT_QPA_PLATFORM=xcb "$@"
