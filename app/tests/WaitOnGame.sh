# Shared by the end-to-end scripts that wait on what the real game logs and shows (sourced, not run). The sourcing
# script sets folder (the game folder, where Console.RTF is written) and pid (the game's process), and shots to 0 for
# each game.
shots=0
shot=""

# logged TEXT [COUNT [SECONDS]]: until the game's log holds TEXT COUNT (1) times (false when the game ended first or
# SECONDS (60) passed).
logged() {
  local deadline=$((SECONDS + ${3:-60})) seen
  while :; do
    seen=$(grep -ac -- "$1" "$folder/Console.RTF" 2>/dev/null) || true
    [ "${seen:-0}" -lt "${2:-1}" ] || return 0
    kill -0 "$pid" 2>/dev/null || return 1
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

# shot_file N: the path of the game's Nth screenshot.
shot_file() {
  printf '%s/Shot%04d.TGA' "$folder" "$1"
}

# pixel FILE X Y: the pixel's bytes blue, green, red in hex at X, Y counted from the top left of an uncompressed
# 32-bit TGA whose rows run from the bottom up.
pixel() {
  local width height
  width=$(od -An -tu2 -j12 -N2 "$1" | tr -d ' ')
  height=$(od -An -tu2 -j14 -N2 "$1" | tr -d ' ')
  od -An -tx1 -j$((18 + ((height - 1 - $3) * width + $2) * 4)) -N3 "$1" | tr -d ' \n'
}

# whole FILE: an 800 x 600 screenshot (else false, saying so).
whole() {
  if [ "$(head -c 18 "$1" 2>/dev/null | od -An -tx1 | tr -d ' \n')" != "000002000000000000000000200358022000" ]; then
    echo "no 800 x 600 screenshot $1" >&2
    return 1
  fi
}

# wait_shot N: until the Nth screenshot is written whole (false when the game ended first or four minutes passed,
# as long as the end-to-end tests wait for a layer to take over: the first frame after a mission's load makes its
# shaders and textures, and on a loaded machine the sanitizer build took more than a minute over it).
wait_shot() {
  local file deadline=$((SECONDS + 240))
  file=$(shot_file "$1")
  until [ -f "$file" ] && [ "$(stat -c %s "$file")" -ge $((18 + 800 * 600 * 4)) ]; do
    kill -0 "$pid" 2>/dev/null || return 1
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# shoot CHECK: screenshots (SysRq), one after another, until one passes CHECK FILE, for a minute at most; its path
# in $shot (the last one taken when none passed: false). A screen that a player sees change over time (a layer
# fading in by the clock from its first frame, which it draws almost black; the console sliding away; a car settling
# after a load) is waited for by what it shows, not by the clock or a count of frames: a busy machine may stop the
# game in the middle of a frame for longer than any fixed wait, and a slow one runs a second of the game in each
# frame. The shots that do not pass are emptied, not removed: the game names a screenshot after the first number
# that names no file.
shoot() {
  local deadline=$((SECONDS + 60))
  while :; do
    shots=$((shots + 1))
    shot=$(shot_file "$shots")
    printf '%s' "{PrintScreen}" >>"$folder/keys"
    wait_shot "$shots" || return 1
    if "$1" "$shot" 2>/dev/null; then
      return 0
    fi
    [ $SECONDS -lt $deadline ] || return 1
    : >"$shot"
  done
}
