#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the suite at FOYER; arguments go to the program.
# With --web: builds the page instead, says how to put it on a web host, and serves it on
# http://127.0.0.1:8080/.
set -euo pipefail
cd "$(dirname "$0")"
if [[ ${1:-} == --web ]]; then
  if [[ $# -gt 1 ]]; then
    echo "start.sh: the page takes no arguments; say what to start in its URL (?program=CURTAIN2&mode=3)" >&2
    exit 64
  fi
  # The page's icons are drawn by a native build of the suite's icon tool.
  scripts/setup.sh emscripten nodejs cmake ninja-build python3 g++ libpng-dev libtomlplusplus-dev >&2
  cmake --preset web >/dev/null
  cmake --build --preset web >/dev/null
  cat >&2 <<'END'
The page is in build/web/. To put it on any static web host, copy these files into one
folder there: index.html suite_worker.js kolvari.js kolvari.wasm sw.js manifest.webmanifest
icon-192.png icon-512.png. Serve it over https (or from localhost): only then does the browser keep it
for use with no network and offer to install it.
The suite is at http://127.0.0.1:8080/ (Ctrl+C stops the server)
END
  exec python3 -m http.server --bind 127.0.0.1 --directory build/web 8080
fi
scripts/setup.sh g++ cmake ninja-build pkg-config libsdl2-dev libx11-dev libpng-dev libgif-dev libcli11-dev libtomlplusplus-dev >&2
cmake --preset play >/dev/null
cmake --build --preset play >/dev/null
exec build/play/kolvari "$@"
