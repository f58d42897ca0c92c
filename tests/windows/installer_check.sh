#!/usr/bin/env bash
# Installs the Windows installer silently under Wine in a throwaway Wine prefix and checks
# what a user would find: the program folder with every part, the Start menu entry, the
# uninstall entry, the firewall section run, orvane-scan's version; then starts the
# installed application under Xvfb on the demo network (54 devices simulated by a Linux
# orvane-devsim on 127.10.0.x) and waits until it shows at least 50 of them and checked
# nine in ten, saving the window's picture; then uninstalls silently and checks that
# nothing it installed is left.
# Everything runs in a network namespace of its own (only loopback), so neither Wine nor
# the program can reach a real interface.
# Usage: installer_check.sh SETUP.EXE VERSION [DEVSIM] [PICTURE.png]
# DEVSIM defaults to build/bin/orvane-devsim; PICTURE keeps the window's picture.
set -euo pipefail
fail() { echo "installer_check: $*" >&2; exit 1; }

setup="$(realpath "$1")"; version="$2"
devsim="$(realpath "${3:-build/bin/orvane-devsim}")"
scenario="$(cd "$(dirname "$0")/../.." && pwd)/tools/devsim/scenarios/demo.json"
picture="${4:-}"
[ -z "$picture" ] || picture="$(realpath -m "$picture")"
[ -f "$setup" ] || fail "no installer at $1"
[ -x "$devsim" ] || fail "no simulator at $devsim: build it with scripts/build --target orvane-devsim"

if [ -z "${ORVANE_CHECK_NETNS:-}" ]; then
  if [ "$(id -u)" = 0 ]; then isolate=(unshare -n); else isolate=(unshare -rn); fi
  exec env ORVANE_CHECK_NETNS=1 "${isolate[@]}" bash "$0" "$setup" "$version" "$devsim" "$picture"
fi
ip link set lo up

work="$(mktemp -d)"
sim=""
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
  WINEPREFIX="$work/wine" PATH="/usr/lib/wine:$PATH" wineserver -k 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Debian keeps wine64 and wineserver in /usr/lib/wine.
export PATH="/usr/lib/wine:$PATH"
export WINEPREFIX="$work/wine" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
started=$(date +%s)
step() { echo "installer_check: $* ($(($(date +%s) - started)) s)"; }
wine64 wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; fail "wineboot failed"; }
wineserver -w
step "Wine prefix ready"

timeout 300 wine64 "$setup" /S >"$work/setup.log" 2>&1 || { cat "$work/setup.log" >&2; fail "the installer failed"; }
wineserver -w
folder="$WINEPREFIX/drive_c/Program Files/Orvane"
for file in orvane.exe update.exe orvane-scan.exe uninstall.exe ModelList.xml TorModel.dll VekModel.dll \
            LunModel.dll QuenModel.dll Carvell.dll Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Network.dll \
            libstdc++-6.dll platforms/qwindows.dll doc/user-guide.md; do
  [ -f "$folder/$file" ] || fail "the installer did not install $file"
done
[ -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Orvane.lnk" ] \
  || fail "no Start menu entry"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvane'
wine64 reg query "$key" /v DisplayVersion 2>/dev/null | tr -d '\r' | grep -q "$version" \
  || fail "no uninstall entry for $version"
wine64 reg query 'HKLM\Software\Orvane' /v FirewallRule 2>/dev/null | tr -d '\r' | grep -q 0x1 \
  || fail "the firewall section did not run"
said=$(wine64 "$folder/orvane-scan.exe" --version 2>/dev/null | tr -d '\r')
[ "$said" = "orvane-scan $version" ] || fail "the installed orvane-scan says '$said'"
step "installed"

"$devsim" --scenario "$scenario" --low-port-shift 8000 --ready-file "$work/ready.json" --quiet \
  >"$work/devsim.log" 2>&1 &
sim=$!
for _ in $(seq 1 300); do
  [ -s "$work/ready.json" ] && break
  kill -0 "$sim" 2>/dev/null || { cat "$work/devsim.log" >&2; fail "the simulator did not start"; }
  sleep 0.1
done
[ -s "$work/ready.json" ] || fail "the simulator did not get ready"

status=0
ORVANE_DISCOVERY_TARGETS="127.10.0.0/26" ORVANE_SCREENSHOT="$(winepath -w "$work/window.png")" \
  ORVANE_SCREENSHOT_DEVICES=50 ORVANE_SCREENSHOT_ALL_DEVICES=1 ORVANE_SCREENSHOT_TIMEOUT=200 \
  timeout 300 xvfb-run -a -s "-screen 0 1280x800x24" wine64 "$folder/orvane.exe" >"$work/orvane.log" 2>&1 || status=$?
cat "$work/orvane.log"
[ "$status" = 0 ] || fail "the installed application ended with status $status"
taken=$(grep "picture taken with" "$work/orvane.log" || true)
[ -n "$taken" ] || fail "the application took no picture"
case "$taken" in *"timed out"*) fail "the devices were not all found and checked in time: $taken" ;; esac
[ -s "$work/window.png" ] || fail "no picture of the window"
[ -n "$(find "$WINEPREFIX/drive_c/users" -name ModelList.xml -print -quit)" ] || fail "the model list was not seeded"
[ -z "$picture" ] || cp "$work/window.png" "$picture"
step "the application found and checked every device"

wine64 "$folder/uninstall.exe" /S >"$work/uninstall.log" 2>&1 || { cat "$work/uninstall.log" >&2; fail "the uninstaller failed"; }
wineserver -w
[ ! -e "$folder" ] || fail "the uninstaller left $(cd "$folder" && find . -mindepth 1 | head -5 | tr '\n' ' ')"
[ ! -e "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Orvane.lnk" ] \
  || fail "the uninstaller left the Start menu entry"
if wine64 reg query "$key" >/dev/null 2>&1; then fail "the uninstaller left the uninstall entry"; fi
step "uninstalled"
echo "installer_check: passed"
