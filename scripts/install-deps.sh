#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run. Quick and silent when
# everything is already there (one dpkg query, no apt); installs as root, or through sudo for another user.
set -euo pipefail

packages=(
  # toolchain and build (lld: the linker the build uses when it is there, about twice as quick)
  build-essential g++ clang lld cmake ninja-build ccache pkg-config git
  # the sources' format (.clang-format), which ./test.sh checks
  clang-format
  # tests and benchmarks (unzip: the pack benchmark's baseline)
  googletest libgtest-dev libgmock-dev libbenchmark-dev unzip
  # libFuzzer and the sanitizer runtimes for clang builds
  libclang-rt-14-dev
  # the zip pack Data.QXP: minizip 1.1 over zlib, found through pkg-config
  libminizip-dev zlib1g-dev
  # the window, its events, keyboard, mouse, joysticks and force feedback (engine/platform); xvfb for runs
  # that need a real X display
  libsdl2-dev xvfb xauth
  # locale sources, for the tests that prove number parsing and printing ignore the process locale
  locales
  # audio: SDL2 output, Ogg Vorbis decoding and encoding (sample sounds)
  libsdl2-dev libvorbis-dev libogg-dev
  # physics: the Open Dynamics Engine (double precision, triangle-mesh collider)
  libode-dev
  # materials: XML material files (Expat), HLSL to GLSL through glslang and SPIRV-Cross
  libexpat1-dev glslang-tools glslang-dev spirv-cross libspirv-cross-c-shared-dev
  # the video device: OpenGL through libepoxy in an SDL2 window, or headless on Mesa's llvmpipe through EGL
  libsdl2-dev libepoxy-dev libegl-dev libgl1-mesa-dri
  # intro movies: FFmpeg's container, codec, picture-conversion and resampling libraries
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
  # fonts: FreeType and fontconfig for the text rasteriser; Liberation stands in for the Windows faces the
  # language texts name, DejaVu is the sample folder's HUD font and the tests' font
  libfreetype-dev libfontconfig-dev fonts-liberation fonts-dejavu-core
  # a family with only a regular face, for the test of synthetic bold
  fonts-noto-mono
  # the mission editor's windows: wxWidgets 3.2 on GTK 3 (its tests run under xvfb)
  libwxgtk3.2-dev
  # the in-game editor's end-to-end test types into and closes X windows through libX11 and XTest, from Python
  python3 libx11-6 libxtst6
  # a light window manager: the editor's end-to-end test checks its palette's stacking and clicks under one
  openbox
)

# One query for every package: the common case, everything installed, costs a few milliseconds and no apt.
# dpkg-query fails when a package is unknown to it, which only means that package is missing.
declare -A wanted=() installed=()
for p in "${packages[@]}"; do
  wanted[$p]=1
done
while read -r status name; do
  if [ "$status" = "ii" ]; then
    installed[$name]=1
  fi
done <<<"$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${!wanted[@]}" 2>/dev/null || true)"
missing=()
for p in "${!wanted[@]}"; do
  if [ -z "${installed[$p]:-}" ]; then
    missing+=("$p")
  fi
done
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  if [ ${#sudo_cmd[@]} -gt 0 ] && ! command -v sudo >/dev/null; then
    echo "install-deps: run as root to install: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A locale whose decimal separator is a comma (de_DE), compiled from the locale sources when missing.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  echo "install-deps: generating the de_DE.UTF-8 locale"
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
