#!/usr/bin/env bash
# Installs the Debian packages the uploader needs and that are missing.
#   scripts/install-deps.sh run    what building and running the program needs
#   scripts/install-deps.sh test   that, plus what the test suites need
#   scripts/install-deps.sh shots  that, plus the virtual display the README's
#                                  pictures are rendered on
# Uses apt-get, through sudo when not run as root.
set -euo pipefail

role=${1:-run}
packages=(cmake g++ ninja-build pkg-config qt6-base-dev libgl-dev libcap2-bin fonts-dejavu-core libzip-dev libqrencode-dev libqrencode4)
if [ "$role" = test ] || [ "$role" = shots ]; then
  packages+=(libgtest-dev clang libclang-rt-14-dev curl)
fi
if [ "$role" = shots ]; then
  packages+=(xvfb)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
