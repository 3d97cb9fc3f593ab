#!/usr/bin/env bash
# Runs the browser tests (tests/web/*.test.js, node's test runner) against the built site in
# Debian's chromium driven by playwright-core, as a phone: the test site (build/web/site-test/),
# and the players' site (build/web/site/) for what players receive. Installs what is missing: chromium
# and node from apt, playwright-core from npm as package-lock.json pins it (it never downloads
# a browser); builds the site (scripts/web.sh build) and, when no runner is given by TP_SIM
# or built by scripts/test.sh, the runner the tests compare with.
#   tests/web/run.sh [FILE.test.js ...]
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$(pwd)"

missing=()
dpkg-query -W -f='${Status}' chromium 2>/dev/null | grep -q "install ok installed" || missing+=(chromium)
# node and npm may come from Debian's packages or another install of node; either serves.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
command -v python3 >/dev/null || missing+=(python3)
if [ ${#missing[@]} -gt 0 ]; then
  echo "web tests: installing ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ ! -f node_modules/playwright-core/package.json ]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --silent
fi

scripts/web.sh build >/dev/null
# The sites of that build (TP_WEB_BUILD names another build folder than build/web): the test
# site, with the test hook, which most tests drive, and the players' site, what is served.
export TP_WEB_SITE="${TP_WEB_SITE:-${TP_WEB_BUILD:-$root/build/web}/site-test}"
export TP_WEB_PLAYER_SITE="${TP_WEB_PLAYER_SITE:-${TP_WEB_BUILD:-$root/build/web}/site}"

if [ -z "${TP_SIM:-}" ]; then
  if [ -x build/test/tumbleplink-sim ]; then
    export TP_SIM="$root/build/test/tumbleplink-sim"
  else
    cmake -S . -B build/web-gcc -DTP_BENCH=OFF >/dev/null
    cmake --build build/web-gcc --target tumbleplink-sim -j"${JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}" >/dev/null
    export TP_SIM="$root/build/web-gcc/tumbleplink-sim"
  fi
fi

files=("$@")
if [ ${#files[@]} -eq 0 ]; then files=(tests/web/*.test.js); fi
# Each file drives its own browser; two at a time keeps a two-core machine responsive.
exec node --test --test-concurrency=2 --test-timeout=120000 "${files[@]}"
