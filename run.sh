#!/usr/bin/env bash
# Installs what is missing, builds, and starts one viewer: ./run.sh PROGRAM
set -euo pipefail
cd "$(dirname "$0")"

PROGRAMS="stereoview flyview-a flyview-b flyview-c flyview-d flyview-e flyview-f"
usage() {
  echo "usage: ./run.sh PROGRAM   (one of: $PROGRAMS)" >&2
  exit 2
}
[ $# -ge 1 ] || usage
program=$1
shift
case " $PROGRAMS " in
  *" $program "*) ;;
  *) echo "run.sh: unknown program '$program'" >&2; usage ;;
esac

./scripts/deps.sh
./scripts/build.sh build

if [ ! -x "build/bin/$program" ]; then
  echo "run.sh: $program is not built yet. Programs that can be started now:" >&2
  for p in $PROGRAMS; do [ -x "build/bin/$p" ] && echo "  $p" >&2; done
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display: set DISPLAY (an X server) to start $program" >&2
  exit 1
fi
exec "build/bin/$program" "$@"
