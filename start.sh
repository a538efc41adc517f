#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the suite at FOYER; arguments go to the program.
# With --web [--port N]: builds the page instead, says how to put it on a web host, and serves
# it on http://127.0.0.1:N/ (8080 unless told).
set -euo pipefail
cd "$(dirname "$0")"
if [[ ${1:-} == --web ]]; then
  shift
  port=8080
  while [[ $# -gt 0 ]]; do
    case $1 in
      --port) [[ $# -ge 2 ]] || { echo "start.sh: --port wants a number" >&2; exit 64; }
              port=$2; shift 2 ;;
      --port=*) port=${1#--port=}; shift ;;
      *) echo "start.sh: the page takes only --port N; say what to start in its URL (?program=CURTAIN2&mode=3)" >&2
         exit 64 ;;
    esac
  done
  if ! [[ $port =~ ^[0-9]{1,5}$ ]] || ((10#$port < 1 || 10#$port > 65535)); then
    echo "start.sh: --port wants a port from 1 to 65535, not '$port'" >&2
    exit 64
  fi
  port=$((10#$port))
  scripts/setup.sh web >&2
  cmake --preset web >/dev/null
  cmake --build --preset web >/dev/null
  cat >&2 <<END
The page is in build/web/. To put it on any static web host, copy these files into one
folder there: index.html suite_worker.js kolvari.js kolvari.wasm sw.js manifest.webmanifest
icon-192.png icon-512.png studio.html studio.js studio.wasm share_link.js. Serve it over https (or
from localhost): only then does the browser keep it
for use with no network and offer to install it.
The suite is at http://127.0.0.1:$port/ and the sign studio at
http://127.0.0.1:$port/studio.html (Ctrl+C stops the server)
END
  exec python3 -m http.server --bind 127.0.0.1 --directory build/web "$port"
fi
scripts/setup.sh window >&2
cmake --preset play >/dev/null
cmake --build --preset play >/dev/null
exec build/play/kolvari "$@"
