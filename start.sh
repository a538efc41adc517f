#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the suite at FOYER; arguments go to the program.
# With --web: builds the page instead and serves it on http://127.0.0.1:8080/.
set -euo pipefail
cd "$(dirname "$0")"
if [[ ${1:-} == --web ]]; then
  if [[ $# -gt 1 ]]; then
    echo "start.sh: the page takes no arguments; say what to start in its URL (?program=CURTAIN2&mode=3)" >&2
    exit 64
  fi
  scripts/setup.sh emscripten nodejs cmake ninja-build python3 libtomlplusplus-dev >&2
  cmake --preset web >/dev/null
  cmake --build --preset web >/dev/null
  echo "The suite is at http://127.0.0.1:8080/ (Ctrl+C stops the server)" >&2
  exec python3 -m http.server --bind 127.0.0.1 --directory build/web 8080
fi
scripts/setup.sh g++ cmake ninja-build pkg-config libsdl2-dev libx11-dev libpng-dev libgif-dev libcli11-dev libtomlplusplus-dev >&2
cmake --preset play >/dev/null
cmake --build --preset play >/dev/null
exec build/play/kolvari "$@"
