#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, in the project's own Wine prefix
# (build/wine, or $WINEPREFIX): the emulator of the windows preset. The prefix is made on
# first use, once, even when several tests start together.
# Usage: scripts/wine-run.sh PROGRAM.exe [ARGS...]
#        scripts/wine-run.sh --init   (only make the prefix)
#        scripts/wine-run.sh --stop   (end the prefix's Wine server, which outlives a program)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$root/build/wine}"
export WINEDEBUG=-all
export WINEARCH=win64
# No Mono or Gecko installers, and no window: these are console programs.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

if [[ "${1:-}" == --stop ]]; then
  [[ -d "$WINEPREFIX" ]] && wineserver -k 2>/dev/null || true
  exit 0
fi

if [[ ! -f "$WINEPREFIX/.initialised" ]]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [[ ! -f "$WINEPREFIX/.initialised" ]]; then
      wineboot --init >/dev/null 2>&1
      wineserver -w
      touch "$WINEPREFIX/.initialised"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
if [[ "${1:-}" == --init ]]; then exit 0; fi
exec wine "$@"
