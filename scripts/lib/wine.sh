# shellcheck shell=bash
# Runs 32-bit Windows programs without a display. Sourced from the root of the checkout.
wine_cross=$PWD/build/cross

export WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all} LC_ALL=C.UTF-8
export WINEDLLOVERRIDES='mscoree=;mshtml=;winemenubuilder.exe=;winedbg.exe='
unset DISPLAY WAYLAND_DISPLAY

needs_emulator() { ! /usr/lib/wine/wine --version &>/dev/null; }

# use_wine FOLDER: sets the commands $wine and $wineserver. The folder holds the prefix and the server's socket.
use_wine() {
  local within=(env "WINEPREFIX=$1/prefix" "TMPDIR=$1")
  wineserver=("${within[@]}" /usr/lib/wine/wineserver)
  wine=("${within[@]}" /usr/lib/wine/wine)
  if needs_emulator; then wine=("${within[@]}" "$wine_cross"/emulator/lib/wine/{wine-preloader,wine}); fi
}

# Starts a Wine of this shell's own, which ends with it: a server, a registry and a drive C.
start_wine() {
  ZORV_WINE=$(mktemp -d --tmpdir zorv-wine.XXXXXX)
  export ZORV_WINE
  use_wine "$ZORV_WINE"
  trap stop_wine EXIT
  mkdir "$ZORV_WINE/prefix"
  cp -a "$wine_cross"/wine/prefix/{*.reg,.update-timestamp,dosdevices} "$ZORV_WINE/prefix"
  cp -a --symbolic-link "$wine_cross/wine/prefix/drive_c" "$ZORV_WINE/prefix"
  # Started apart, or Wine's services would hold the first program's output open.
  "${wineserver[@]}" -p900 &>/dev/null </dev/null
  "${wine[@]}" wineboot &>/dev/null </dev/null
}

stop_wine() {
  "${wineserver[@]}" -k || true
  "${wineserver[@]}" -w
  rm -rf "$ZORV_WINE"
}
