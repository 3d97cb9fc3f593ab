#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, only what is missing.
#   scripts/setup.sh play   the desktop game
#   scripts/setup.sh test   the tests as well (sanitizers, window smoke test, the score
#                           server and the PostgreSQL its tests start)
#   scripts/setup.sh server the score server alone
set -euo pipefail

server=(libcpp-httplib-dev libpq-dev libssl-dev libboost-dev)
case "${1:-play}" in
  server) want=(build-essential cmake pkg-config libsqlite3-dev "${server[@]}") ;;
  *)
    want=(build-essential cmake pkg-config libsdl2-dev libsdl2-mixer-dev libsqlite3-dev libstb-dev
          libcurl4-openssl-dev fonts-dejavu-core)
    if [ "${1:-play}" = test ]; then
      want+=(googletest libgtest-dev libbenchmark-dev sqlite3 xvfb xauth xdotool imagemagick
             desktop-file-utils sox "${server[@]}" postgresql)
    fi
    ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
