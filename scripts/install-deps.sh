#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config git clang libclang-rt-14-dev clang-tidy clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcli11-dev nlohmann-json3-dev
  # the Debian package and its checks
  dpkg-dev desktop-file-utils lintian
  # the message catalogs, and the locales the tests run the program under
  gettext locales
  # the desktop program
  libsdl2-dev libsdl2-ttf-dev libgtk-3-dev libpng-dev libfontconfig-dev libx11-dev
  fonts-dejavu-core fonts-ipafont-gothic
  # GUI tests under a virtual X server
  xvfb xauth libgl1-mesa-dri xdotool x11-utils x11-apps imagemagick dbus-x11
  # the page: WebAssembly with emscripten (offline, its libraries prebuilt), tested in Chromium
  emscripten chromium
  # zorvel-sim: compressed traces, runs spread over jobs, the statistics' distributions, and the
  # independent recomputation of its figures that the tests make
  zlib1g-dev parallel libboost-math-dev python3-scipy python3-statsmodels
)

# zorvel-sim report embeds the charting library from npm, pinned by the committed lock file
# (installed into tools/sim/report/node_modules, which stays out of the repository); the same
# folder holds the driver of the report's browser test.
install_npm_packages() {
  local dir
  dir="$(cd "$(dirname "$0")/.." && pwd)/tools/sim/report"
  if ! command -v npm >/dev/null; then
    echo "install-deps: npm is missing: zorvel-sim report and its test need Node.js with npm" >&2
    return 0
  fi
  if ! cmp -s "$dir/package-lock.json" "$dir/node_modules/.package-lock.json.installed" 2>/dev/null; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$dir/package-lock.json" "$dir/node_modules/.package-lock.json.installed"
  fi
}

# The tests run the program in English, American English and Japanese; generating just these two
# is far smaller than locales-all.
install_locales() {
  local name
  for name in en_US ja_JP; do
    locale -a | grep -qix "$name.utf-\?8" && continue
    $SUDO localedef -i "$name" -c -f UTF-8 "$name.UTF-8"
  done
}

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  install_locales
  install_npm_packages
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
install_locales
install_npm_packages
