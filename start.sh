#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the suite at FOYER; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh g++ cmake ninja-build pkg-config libsdl2-dev libpng-dev libgif-dev libcli11-dev >&2
cmake --preset play >/dev/null
cmake --build --preset play >/dev/null
exec build/play/kolvari "$@"
