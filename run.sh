#!/usr/bin/env bash
# Installs what is missing, builds, and starts one viewer, ./run.sh PROGRAM, or the explorer,
# ./run.sh fieldview [SCENE.toml].
set -euo pipefail
cd "$(dirname "$0")"

# The programs' names, from the rows of the program table.
PROGRAMS="$(sed -n -E 's/^ +\.Name = "([a-z-]+)",$/\1/p' program_table/program_table.h | paste -sd ' ' -) fieldview"
usage() {
  echo "usage: ./run.sh PROGRAM   (one of: $PROGRAMS; fieldview takes a scene file)" >&2
  exit 2
}
[ $# -ge 1 ] || usage
program=$1
shift
case " $PROGRAMS " in
  *" $program "*) ;;
  *) echo "run.sh: unknown program '$program'" >&2; usage ;;
esac
# Nothing to show it on: said before anything is installed or built.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display: set DISPLAY (an X server) or WAYLAND_DISPLAY (a Wayland compositor) to start $program" >&2
  exit 1
fi

./scripts/deps.sh
./scripts/build.sh build

if [ ! -x "build/bin/$program" ]; then
  echo "run.sh: $program is not built yet. Programs that can be started now:" >&2
  for p in $PROGRAMS; do [ -x "build/bin/$p" ] && echo "  $p" >&2; done
  exit 1
fi
exec "build/bin/$program" "$@"
