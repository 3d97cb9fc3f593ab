#!/usr/bin/env bash
# The browser game.
#   scripts/web.sh build           installs what is missing (apt-get), builds the site into
#                                  build/web/site/ (index.html, the .js and .wasm, the manifest,
#                                  the service worker, the icons), and the test site, the same
#                                  with the test hook's .js and .wasm, into build/web/site-test/
#   scripts/web.sh serve [PORT]    builds it if needed and serves it on 127.0.0.1 (default
#                                  port 8760); --lan serves it to the local network, for a phone
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="${TP_WEB_BUILD:-$root/build/web}"  # TP_WEB_BUILD: build in another folder
site="$build/site"
test_site="$build/site-test"  # the test page (tests/web): the site with the test hook

install_missing() {
  local want=(emscripten nodejs python3 python3-fonttools fonts-dejavu-core libstb-dev cmake make terser binaryen webp)
  local missing=()
  for p in "${want[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "web: installing ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build_site() {
  install_missing
  # Debian's emscripten needs its node modules found, and this node runs emscripten's
  # output only without its own fetch.
  export NODE_PATH=/usr/share/nodejs
  local node=(node --no-experimental-fetch)
  # -Oz and link-time optimisation: the download is most of a first visit's wait. The code
  # that paints the art is built at -O2 all the same (apps/web/CMakeLists.txt).
  emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-Oz -flto -DNDEBUG" \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=node;--no-experimental-fetch" >/dev/null
  # JOBS=N: N cores (default: the cores, at most 4).
  local jobs="${JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}"
  [[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "web: JOBS takes a whole number of cores" >&2; exit 2; }
  cmake --build "$build" -j"$jobs"
  local out="$build/apps/web"
  rm -rf "$site"
  mkdir -p "$site"
  # The page, its manifest and its worker without their comments and the whitespace nothing
  # reads (web/minify.py): the sources keep theirs.
  /usr/bin/python3 web/minify.py html web/index.html "$site/index.html"
  /usr/bin/python3 web/minify.py json web/manifest.webmanifest "$site/manifest.webmanifest"
  # A second pass of binaryen's size optimisations over what emcc made, to a fixed point: 1.9 KB
  # less (the wasm uses no feature past the first version's but mutable globals, sign extension
  # and the saturating float-to-int conversions: CMakeLists.txt). It inlines
  # every function of up to 6 instructions, where -Oz stops at 2: the containers' one-line
  # members that -Oz leaves as calls. 1.9 KB less again, and a fifth fewer functions for the
  # browser to compile at their first call before the first frame (at 8 the wasm grows).
  # Nothing lies in the first 1 KB of memory (the data starts at 1024, the stack above it), so
  # a constant address's offset folds into its load or store: 0.6 KB less. At each round, after
  # -Oz, every function's control flow flattened and laid out again by binaryen's relooper, and
  # -Oz over that: 1.4 KB less before compression, 0.4 KB gzip -9, for 6 s more.
  # Before it, the exports that the script takes off the instance but never calls (the
  # stack's helpers, the table's 64-bit calls) and what only they reach, which emcc keeps for
  # the small runtime's script (web/dropexports.py): 0.2 KB less.
  /usr/bin/python3 web/dropexports.py "$out/tumbleplink.js" "$out/tumbleplink.wasm" "$out/tumbleplink.used.wasm"
  wasm-opt "$out/tumbleplink.used.wasm" -Oz --converge --mvp-features --enable-mutable-globals \
    --enable-sign-ext --enable-nontrapping-float-to-int --low-memory-unused -aimfs 6 \
    --flatten --rereloop -Oz -o "$site/tumbleplink.wasm"
  # Its functions in the order that packs best (web/wasmorder.py): the most called first, for
  # their one-byte call indices, then each next to the ones it shares the most byte strings
  # with. 9.3 KB less gzip -9 (204.4 to 195.1 KB), in 2.5 s. Of seven such clusterings, by
  # strings of 6 to 8 bytes and two weights of a function's size, the one that deflates
  # smallest: 0.75 KB less than the one by 8-byte strings alone (167.3 to 166.6 KB), in 9 s.
  /usr/bin/python3 web/wasmorder.py "$site/tumbleplink.wasm" "$site/tumbleplink.wasm"
  # Its data in one segment (web/wasmdata.py): binaryen cuts it at every run of zeros, into 285
  # segments of a header each, where gzip packs the zeros into less. 1.0 KB less gzip -9.
  /usr/bin/python3 web/wasmdata.py "$site/tumbleplink.wasm" "$site/tumbleplink.wasm"
  # Emscripten's script with its names shortened and dead branches dropped (there is no
  # closure compiler here), its top-level ones too: what the page reads of it is tpGame, the
  # function that runs it, Module's members (index.html's Module, whose name is kept) and
  # window.tumbleplink. Two passes and
  # the top level took 1.8 KB more than the local names alone. Its function expressions that
  # read no this nor arguments as arrows and its objects' functions as methods (ECMAScript
  # 2015, which every browser with WebAssembly reads, and emscripten's own code is written
  # in): 0.08 KB less. (The page's inline script stays ECMAScript 5, so that a browser too old
  # for the game still reads it and says so.)
  terser "$out/tumbleplink.js" --ecma 2015 \
    --compress "passes=2,toplevel,top_retain=['tpGame'],unsafe_arrows,unsafe_methods" \
    --mangle "toplevel,reserved=['Module','tpGame']" -o "$site/tumbleplink.js"
  # The configuration values of the site (its ad key, its store identifier): web/config.json
  # when the one who serves the game keeps one there (it is never committed), else none.
  if [ -f web/config.json ]; then cp web/config.json "$site/"; else echo '{}' > "$site/config.json"; fi
  # The one icon, for the manifest, the tab and the home screen of a phone that reads no
  # manifest: the 512 picture as a lossy WebP at quality 70, 6.7 KB where its PNG took 12.2,
  # with no banding nor a palette's speckle on the ball (at 60 its rim shows blocks);
  # sharp_yuv keeps the digits' edges. A browser scales it down where it wants a smaller one,
  # so a 192 file of its own (4.3 KB as a palette PNG) is not sent too.
  (cd "$out" && "${node[@]}" tumbleplink-icon.js 512 "$out/icon-512.rgba")
  { printf 'P7\nWIDTH 512\nHEIGHT 512\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n'
    cat "$out/icon-512.rgba"; } > "$out/icon-512.pam"
  cwebp -quiet -q 70 -m 6 -sharp_yuv -noalpha "$out/icon-512.pam" -o "$site/icon-512.webp"
  # The worker's version is a hash of every other file, so each new build replaces the cache.
  local files=(index.html tumbleplink.js tumbleplink.wasm manifest.webmanifest icon-512.webp config.json)
  local version list
  version="$(cd "$site" && cat "${files[@]}" | sha256sum | cut -c1-16)"
  list="'./'"
  for f in "${files[@]}"; do list="$list, '$f'"; done
  sed -e "s/@VERSION@/$version/" -e "s|@FILES@|$list|" web/sw.js > "$out/sw.js"
  /usr/bin/python3 web/minify.py js "$out/sw.js" "$site/sw.js"
  echo "web: site in ${site#$root/} (version $version)"
  # The test page: the same files, but the page's .wasm and .js linked with the runner's
  # script language and the test hook (as emcc made them: no test measures their size), and
  # a worker of their own version.
  rm -rf "$test_site"
  cp -r "$site" "$test_site"
  cp "$out/test/tumbleplink.wasm" "$out/test/tumbleplink.js" "$test_site/"
  version="$(cd "$test_site" && cat "${files[@]}" | sha256sum | cut -c1-16)"
  sed -e "s/@VERSION@/$version/" -e "s|@FILES@|$list|" web/sw.js > "$out/test/sw.js"
  /usr/bin/python3 web/minify.py js "$out/test/sw.js" "$test_site/sw.js"
  echo "web: test site in ${test_site#$root/} (version $version)"
}

case "${1:-}" in
  build)
    build_site
    ;;
  serve)
    shift
    host=127.0.0.1
    port=8760
    for a in "$@"; do
      case "$a" in
        --lan) host=0.0.0.0 ;;
        [0-9]*) port="$a" ;;
        *) echo "usage: scripts/web.sh serve [PORT] [--lan]" >&2; exit 2 ;;
      esac
    done
    [ -f "$site/index.html" ] || build_site
    if [ "$host" = 0.0.0.0 ]; then
      addr="$(hostname -I 2>/dev/null | awk '{print $1}')"
      echo "web: serving on http://${addr:-this-machine}:$port/ (Ctrl-C stops)"
    else
      echo "web: serving on http://$host:$port/ (Ctrl-C stops)"
    fi
    exec python3 "$root/web/serve.py" "$site" "$host" "$port"
    ;;
  *)
    echo "usage: scripts/web.sh build | serve [PORT] [--lan]" >&2
    exit 2
    ;;
esac
