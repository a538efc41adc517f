#!/usr/bin/env bash
# Runs its arguments as root: as they are for root, through sudo for anyone else.
set -euo pipefail
if [[ $(id -u) -eq 0 ]]; then
  exec "$@"
fi
if ! command -v sudo >/dev/null; then
  echo "as_root.sh: this needs root and sudo is not there; run as root: $*" >&2
  exit 1
fi
exec sudo "$@"
