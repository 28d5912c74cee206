#!/usr/bin/env bash
# Installs what is missing, makes a release build and starts the uploader.
#
# The uploader's HTTP server listens on port 888, below 1024, which Linux
# reserves for privileged programs. When this script does not run as root it
# grants the built program the one capability it needs for that
# (cap_net_bind_service), through sudo, and says so.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DUPLOADER_BUILD_TESTS=OFF
cmake --build build/release

program=build/release/ui/Uploader
if [ "$(id -u)" -ne 0 ]; then
  echo "Port 888 needs a privilege: granting $program the capability cap_net_bind_service (sudo setcap)."
  sudo setcap cap_net_bind_service=+ep "$program"
fi
exec "$program"
