#!/usr/bin/env bash
# Renders the README's pictures of the windows (docs/images/*.png) under a
# virtual X display: the main window with a queue and an archive on its way,
# the same once the download broke off, the window for connecting a handset
# and the request details. Uses its own display and a server port the
# system picks, and leaves nothing running.
#   scripts/screenshots.sh [output folder, default docs/images]
#   SHOTS_BUILD=build/dev scripts/screenshots.sh   builds in another folder
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-docs/images}
bash scripts/install-deps.sh shots
build=${SHOTS_BUILD:-build/test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target window_shots

# Xvfb picks a free display number and writes it to the descriptor given.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 50); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
[ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }

DISPLAY=":$(head -n 1 "$display_file")" QT_QPA_PLATFORM=xcb "$build/tests/ui/window_shots" "$out"
