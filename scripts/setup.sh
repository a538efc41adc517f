#!/usr/bin/env bash
# Installs what the purposes named on the command line need and is not there yet: window,
# web, package, tests (scripts/needs.txt says what each needs).
#   setup.sh [--from LIST] [--print] PURPOSE...
# --print prints the entries instead, one a line; --from reads another list (for its test).
set -euo pipefail
here=$(dirname "$0")
list=$here/needs.txt
print=''
while [[ ${1:-} == --* ]]; do
  case $1 in
    --from) list=$2; shift 2 ;;
    --print) print=1; shift ;;
    *) echo "setup.sh: no option $1" >&2; exit 64 ;;
  esac
done

declare -A needs=()
purpose=''
while IFS= read -r line || [[ -n $line ]]; do
  line=${line%%#*}
  [[ $line =~ ^[[:space:]]*$ ]] && continue
  if [[ $line =~ ^([a-z]+):(.*)$ ]]; then
    purpose=${BASH_REMATCH[1]}
    needs[$purpose]=${BASH_REMATCH[2]}
  elif [[ $line =~ ^[[:space:]] && -n $purpose ]]; then
    needs[$purpose]+=" $line"
  else
    echo "setup.sh: $list: cannot read: $line" >&2
    exit 70
  fi
done <"$list"

packages=() commands=()
declare -A seen=()
add() {
  local entry
  for entry in ${needs[$1]}; do
    [[ -n ${seen[$entry]:-} ]] && continue
    seen[$entry]=1
    case $entry in
      @*)
        [[ -n ${needs[${entry#@}]+set} ]] || { echo "setup.sh: $list: no purpose ${entry#@}" >&2; exit 70; }
        add "${entry#@}" ;;
      command:*) commands+=("${entry#command:}") ;;
      *) packages+=("$entry") ;;
    esac
  done
}
[[ $# -gt 0 ]] || { echo "usage: setup.sh PURPOSE... (${!needs[*]})" >&2; exit 64; }
for purpose in "$@"; do
  [[ -n ${needs[$purpose]+set} ]] || { echo "setup.sh: no purpose $purpose; there are: ${!needs[*]}" >&2; exit 64; }
  add "$purpose"
done

if [[ -n $print ]]; then
  for entry in "${packages[@]}"; do echo "$entry"; done
  for entry in "${commands[@]}"; do echo "command:$entry"; done
  exit 0
fi

# install PACKAGE...: those of them not installed yet.
install() {
  local pkg status missing=()
  for pkg in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  if [[ $(id -u) -ne 0 ]] && ! command -v sudo >/dev/null; then
    echo "These packages are missing and sudo is not available; install them as root: ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}" >&2
  # A fresh machine may have no package lists: without them install finds nothing.
  "$here/as_root.sh" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "$here/as_root.sh" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}
install "${packages[@]}"
# After the packages: one of them may have brought the command.
wanted=()
for cmd in "${commands[@]}"; do
  command -v "$cmd" >/dev/null || wanted+=("$cmd")
done
[[ ${#wanted[@]} -eq 0 ]] || install "${wanted[@]}"
