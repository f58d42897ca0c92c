#!/usr/bin/env bash
# Runs the Windows build's tests under Wine, in a network namespace of its own (only
# loopback, so neither Wine nor a test can reach a real interface):
# - every test executable of the Windows build (GoogleTest, one Wine process each);
# - orvane-scan.exe --check against a Linux orvane-devsim on 127.x, whose table must
#   list the same devices with the same columns as the Linux orvane-scan's on the
#   same simulated network.
# One Wine prefix, made once from a template kept in the cache folder, and a
# wineserver kept warm (-p) for the whole run: a cold Wine costs seconds a process.
# Usage: run_under_wine.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
# Exit 0 when everything passed, 1 with the failures named.
set -euo pipefail
fail() { echo "run_under_wine: $*" >&2; exit 1; }

windows="$(realpath "$1")"; linux="$(realpath "$2")"
root="$(cd "$(dirname "$0")/../.." && pwd)"
[ -d "$windows/bin" ] || fail "no Windows build in $windows: scripts/build --windows"
[ -x "$linux/bin/orvane-devsim" ] && [ -x "$linux/bin/orvane-scan" ] \
  || fail "no Linux orvane-devsim and orvane-scan in $linux/bin: scripts/build --target orvane-devsim --target orvane-scan"

if [ -z "${ORVANE_WINE_NETNS:-}" ]; then
  if [ "$(id -u)" = 0 ]; then isolate=(unshare -n); else isolate=(unshare -rn); fi
  exec env ORVANE_WINE_NETNS=1 "${isolate[@]}" bash "$0" "$windows" "$linux"
fi
ip link set lo up

# Debian keeps wine64 and wineserver in /usr/lib/wine.
export PATH="/usr/lib/wine:$PATH"
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cache="${ORVANE_WINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orvane}"
work="$(mktemp -d)"
sim=""
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
  WINEPREFIX="$work/wine" wineserver -k 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
started=$SECONDS
step() { echo "run_under_wine: $* ($((SECONDS - started)) s)"; }

# A fresh prefix takes Wine half a minute to make; a copy of the template, a second.
template="$cache/wine-prefix-$(wine64 --version 2>/dev/null | tr -c 'A-Za-z0-9.\n-' _)"
if [ ! -f "$template/system.reg" ]; then
  mkdir -p "$cache"
  rm -rf "$template.tmp"
  WINEPREFIX="$template.tmp" wine64 wineboot -i >"$work/wineboot.log" 2>&1 \
    || { cat "$work/wineboot.log" >&2; fail "wineboot failed"; }
  WINEPREFIX="$template.tmp" wineserver -w
  rm -rf "$template"
  mv "$template.tmp" "$template"
fi
cp -a "$template" "$work/wine"
export WINEPREFIX="$work/wine"
wineserver -p
step "Wine ready"

failures=()
passed=0
for test in "$windows"/bin/orvane_*_tests.exe; do
  [ -f "$test" ] || continue
  name="$(basename "$test" .exe)"
  t0=$SECONDS
  if (cd "$work" && timeout 600 wine64 "$test" --gtest_brief=1 >"$work/$name.log" 2>&1); then
    passed=$((passed + 1))
    summary="$(tr -d '\r' <"$work/$name.log" | grep -a '^\[  PASSED  \]\|^\[  SKIPPED \]' | tr '\n' ' ')"
    echo "run_under_wine: $name passed ($((SECONDS - t0)) s): $summary"
  else
    tr -d '\r' <"$work/$name.log" | grep -a -A15 'FAILED\|Failure\|error' | head -60 >&2 || true
    failures+=("$name")
    echo "run_under_wine: $name FAILED ($((SECONDS - t0)) s)" >&2
  fi
done
step "$passed test executables passed"

# The same simulated network, searched and checked by both scanners: the demo network
# without its timed faults (devices that go offline some seconds in), each scanner with
# a simulator fresh from the start, so both see the same devices in the same state.
python3 -c '
import json, sys
scenario = json.load(open(sys.argv[1]))
for device in scenario.get("devices", []):
    device["faults"] = [f for f in device.get("faults", []) if f.get("kind") != "offline"]
json.dump(scenario, open(sys.argv[2], "w"))' "$root/tools/devsim/scenarios/demo.json" "$work/scenario.json"
start_simulator() {
  rm -f "$work/ready.json"
  "$linux/bin/orvane-devsim" --scenario "$work/scenario.json" --low-port-shift 8000 \
    --ready-file "$work/ready.json" --quiet >"$work/devsim.log" 2>&1 &
  sim=$!
  for _ in $(seq 1 300); do
    [ -s "$work/ready.json" ] && return 0
    kill -0 "$sim" 2>/dev/null || { cat "$work/devsim.log" >&2; fail "the simulator did not start"; }
    sleep 0.1
  done
  fail "the simulator did not get ready"
}
stop_simulator() { kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; sim=""; }
scan_args=(--check --seconds 5)
export ORVANE_DISCOVERY_TARGETS="127.10.0.0/26"
start_simulator
t0=$SECONDS
HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" "$linux/bin/orvane-scan" "${scan_args[@]}" \
  >"$work/linux.txt" 2>"$work/linux.err" || { cat "$work/linux.err" >&2; fail "the Linux orvane-scan failed"; }
linux_seconds=$((SECONDS - t0))
stop_simulator
start_simulator
t0=$SECONDS
(cd "$work" && timeout 300 wine64 "$windows/bin/orvane-scan.exe" "${scan_args[@]}") \
  >"$work/windows.txt" 2>"$work/windows.err" || { cat "$work/windows.err" >&2; failures+=("orvane-scan.exe --check"); }
windows_seconds=$((SECONDS - t0))
stop_simulator
# The same table, byte for byte (columns, widths, line ends) but for the rows' order,
# which is the order the replies arrived in.
if ! cmp -s <(head -1 "$work/linux.txt"; tail -n +2 "$work/linux.txt" | sort) \
            <(head -1 "$work/windows.txt"; tail -n +2 "$work/windows.txt" | sort); then
  diff <(head -1 "$work/linux.txt"; tail -n +2 "$work/linux.txt" | sort) \
       <(head -1 "$work/windows.txt"; tail -n +2 "$work/windows.txt" | sort) | head -40 >&2 || true
  failures+=("orvane-scan.exe --check's table")
fi
devices=$(grep -c '^[0-9A-F][0-9A-F]:\|^  ' "$work/linux.txt" || true)
[ "$devices" -gt 0 ] || failures+=("the Linux orvane-scan found no device")
step "orvane-scan --check: $(tail -1 "$work/linux.txt" | tr -d '\r') on Linux (${linux_seconds} s), $(tail -1 "$work/windows.txt" | tr -d '\r') under Wine (${windows_seconds} s)"

[ "${#failures[@]}" = 0 ] || fail "failed: ${failures[*]}"
echo "run_under_wine: passed"
