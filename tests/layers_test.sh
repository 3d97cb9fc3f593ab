#!/usr/bin/env bash
# The folders under the scene look down only: a file may include its own folder's headers and
# those of the folders below it in this order, never one above it, never the scene, the apps
# or a backend. Two folders that include each other, directly or around a cycle, cannot both
# keep to one order, so a loop shows up here as an include going up.
#   tests/layers_test.sh SOURCE_DIR
set -euo pipefail
src=${1:?usage: layers_test.sh SOURCE_DIR}

# Top to bottom; the README's Layout gives the same order and says why.
order=(board effects menus progress services saves platform)

# Includes known to go up, each waiting for its own change: none now. Keep it that way.
known_up=()

rank() {
  local i
  for i in "${!order[@]}"; do
    if [ "${order[$i]}" = "$1" ]; then
      echo "$i"
      return
    fi
  done
  echo -1
}

failures=0
files=0
known_seen=()
for folder in "${order[@]}"; do
  [ -d "$src/$folder" ] || {
    echo "FAIL: $folder/ is not in $src"
    failures=$((failures + 1))
    continue
  }
  own=$(rank "$folder")
  while IFS= read -r -d '' file; do
    files=$((files + 1))
    rel=${file#"$src"/}
    # Only quoted includes that name a folder: the system's and stb's headers have none.
    while IFS=: read -r line target; do
      to=${target%%/*}
      [ "$to" = "$folder" ] && continue
      theirs=$(rank "$to")
      if [ "$theirs" -gt "$own" ]; then continue; fi
      if [ "$theirs" -lt 0 ]; then
        echo "FAIL: $rel:$line includes \"$target\": $to/ is none of the folders here (${order[*]})"
        failures=$((failures + 1))
        continue
      fi
      known=no
      for k in "${known_up[@]+"${known_up[@]}"}"; do
        if [ "$k" = "${rel%.*} $to" ]; then known=yes; fi
      done
      if [ "$known" = yes ]; then
        known_seen+=("${rel%.*} $to")
        continue
      fi
      echo "FAIL: $rel:$line includes \"$target\": $to/ sits above $folder/"
      failures=$((failures + 1))
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$file" |
      sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/' || true)
  done < <(find "$src/$folder" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done

# The score server (server/, apps/server/) is built without the scene: it may include its own
# folder, the rules and the replay reader of board/ and the platform headers its library
# compiles, nothing else of the game.
server_allowed=(board/Rules.h board/Replay.h platform/json.h platform/random.h platform/numtext.h)
if [ -d "$src/server" ]; then
  while IFS= read -r -d '' file; do
    files=$((files + 1))
    rel=${file#"$src"/}
    while IFS=: read -r line target; do
      [ "${target%%/*}" = server ] && continue
      ok=no
      for a in "${server_allowed[@]}"; do
        if [ "$a" = "$target" ]; then ok=yes; fi
      done
      if [ "$ok" = no ]; then
        echo "FAIL: $rel:$line includes \"$target\": the server takes only ${server_allowed[*]} of the game"
        failures=$((failures + 1))
      fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$file" |
      sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/' || true)
  done < <(find "$src/server" "$src/apps/server" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
fi

# An empty walk would pass without having looked at anything.
if [ "$files" -lt 20 ]; then
  echo "FAIL: only $files sources found under $src"
  failures=$((failures + 1))
fi
for k in "${known_up[@]+"${known_up[@]}"}"; do
  seen=no
  for s in "${known_seen[@]+"${known_seen[@]}"}"; do
    if [ "$s" = "$k" ]; then seen=yes; fi
  done
  # Not a failure: the change that removes it need not touch this file in the same step.
  if [ "$seen" = no ]; then echo "note: the known upward include ($k/) is gone; drop it here"; fi
done

if [ "$failures" -gt 0 ]; then
  echo "$failures upward include(s) in $files files"
  exit 1
fi
echo "ok: $files files look down only"
