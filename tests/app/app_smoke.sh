#!/usr/bin/env bash
# Starts orvane offscreen against six simulated devices on 127.230.0.x (no other test
# uses that block) and checks what a user would see on a fresh machine:
# - the per-user folder is made and seeded with the shipped model list;
# - every device shows in the grid and is checked; the picture of the window is saved;
# - a second start while the first runs ends at once without a window;
# - the process turned off core dumps of itself (they would hold the passwords), though
#   it was started allowed to write them;
# - File > Exit writes the 16-byte "config" file and the process ends with status 0.
# Usage: app_smoke.sh ORVANE DEVSIM SHIPPED_MODEL_LIST
# (the build's programs and data/ModelList.xml, or an installed package's paths).
set -euo pipefail
orvane="$1"; devsim="$2"; shipped_list="$3"

work="$(mktemp -d)"
sim=""
first=""
cleanup() {
  [ -n "$first" ] && kill "$first" 2>/dev/null || true
  [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "app_smoke: $*" >&2; exit 1; }

cat > "$work/scenario.json" <<'JSON'
{
  "version": 1,
  "defaults": {"netmask": "255.255.0.0", "gateway": "127.230.255.254"},
  "devices": [
    {"mac": "02:A7:F1:30:00:01", "model": "TRN-B2120", "ip": "127.230.0.1", "firmware": "2.1.1", "name": "cam-1", "cam_name": "Lobby"},
    {"mac": "02:A7:F1:30:00:02", "model": "VKS-2104", "ip": "127.230.0.2", "firmware": "2.1.2", "name": "cam-2", "cam_name": "Stairs", "password": "changed"},
    {"mac": "02:A7:F1:30:00:03", "model": "LNC-1120", "ip": "127.230.0.3", "firmware": "2.1.3", "name": "cam-3", "cam_name": "Office", "wsd": true},
    {"mac": "02:A7:F1:30:00:04", "model": "VKN-4004", "ip": "127.230.0.4", "firmware": "2.1.4", "name": "nvr-4", "cam_name": "Fence", "setup_page": "/setup.php"},
    {"mac": "02:A7:F1:30:00:05", "model": "TRN-D2120", "ip": "127.230.0.5", "firmware": "2.1.5", "name": "cam-5", "cam_name": "Parking", "https": true},
    {"mac": "02:A7:F1:30:00:06", "model": "VKC-1300", "ip": "127.230.0.6", "firmware": "2.1.6", "name": "cam-6", "cam_name": "Yard"}
  ]
}
JSON

"$devsim" --scenario "$work/scenario.json" --low-port-shift 8000 --ready-file "$work/ready.json" --quiet \
  > "$work/devsim.log" 2>&1 &
sim=$!
for _ in $(seq 1 300); do
  [ -s "$work/ready.json" ] && break
  kill -0 "$sim" 2>/dev/null || { cat "$work/devsim.log" >&2; fail "the simulator did not start"; }
  sleep 0.1
done
[ -s "$work/ready.json" ] || fail "the simulator did not get ready"

mkdir -p "$work/data" "$work/config" "$work/run"
chmod 700 "$work/run"
export QT_QPA_PLATFORM=offscreen
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
export ORVANE_DISCOVERY_TARGETS="127.230.0.0/29"
# No secret store: the run must not write into the keyring of whoever runs the tests.
unset DBUS_SESSION_BUS_ADDRESS

ulimit -c "$(ulimit -Hc)" 2>/dev/null || true
ORVANE_SCREENSHOT="$work/window.png" ORVANE_SCREENSHOT_DEVICES=6 ORVANE_SCREENSHOT_TIMEOUT=150 \
  "$orvane" > "$work/orvane.log" 2>&1 &
first=$!

# The first copy is up once it made its folder; a second copy must end at once.
for _ in $(seq 1 300); do
  [ -f "$work/data/Orvane/ModelList.xml" ] && break
  kill -0 "$first" 2>/dev/null || { cat "$work/orvane.log" >&2; fail "orvane ended during start-up"; }
  sleep 0.1
done
cmp -s "$work/data/Orvane/ModelList.xml" "$shipped_list" || fail "the model list was not seeded"
core_limit=$(awk '/^Max core file size/ {print $5 " " $6}' "/proc/$first/limits")
[ "$core_limit" = "0 0" ] || fail "core dumps are not turned off (core file size limit: $core_limit)"
sleep 1
second_status=0
timeout 30 "$orvane" > "$work/second.log" 2>&1 || second_status=$?
[ "$second_status" = 0 ] || fail "the second copy ended with status $second_status"
kill -0 "$first" 2>/dev/null || fail "the first copy ended when the second started"

status=0
wait "$first" || status=$?
first=""
cat "$work/orvane.log"
[ "$status" = 0 ] || fail "orvane ended with status $status"
grep -q "picture taken with 6 rows, 6 devices, 6 checked" "$work/orvane.log" || fail "not every device was shown and checked"
[ -s "$work/window.png" ] || fail "no picture of the window"
size=$(stat -c %s "$work/data/Orvane/config" 2>/dev/null || echo 0)
[ "$size" = 16 ] || fail "File > Exit left a config file of $size bytes"
echo "app_smoke: passed"
