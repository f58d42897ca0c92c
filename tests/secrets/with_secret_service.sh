#!/usr/bin/env bash
# Runs a test program inside a private D-Bus session with its own gnome-keyring
# Secret Service, in a throw-away home, so no user's keyring is touched. Exits 77
# (a skip) with a message only when the service really cannot be started.
#   with_secret_service.sh PROGRAM [ARGS...]
set -u

if [ -z "${ORVANE_IN_DBUS_SESSION:-}" ]; then
  if ! command -v dbus-run-session >/dev/null 2>&1; then
    echo "SKIP: dbus-run-session is not installed (scripts/install-deps installs it)"; exit 77
  fi
  for tool in gnome-keyring-daemon secret-tool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed (scripts/install-deps installs it)"; exit 77
    fi
  done
  home=$(mktemp -d /tmp/orvane-keyring-XXXXXX)
  trap 'rm -rf "$home"' EXIT
  mkdir -p "$home/run" "$home/data" && chmod 700 "$home/run"
  HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" \
    ORVANE_IN_DBUS_SESSION=1 dbus-run-session -- bash "$0" "$@"
  exit $?
fi

# Creates and unlocks the throw-away "login" keyring (an empty password would make
# the daemon ask for one on a display). The daemon ends with the session bus.
if ! output=$(printf 'orvane-test' | gnome-keyring-daemon --unlock --components=secrets 2>&1); then
  echo "SKIP: gnome-keyring-daemon could not start: $output"; exit 77
fi
ready=0
for _ in $(seq 50); do
  if printf 'probe' | secret-tool store --label=probe orvane-test probe >/dev/null 2>&1; then ready=1; break; fi
  sleep 0.1
done
if [ "$ready" != 1 ]; then
  echo "SKIP: the Secret Service (gnome-keyring-daemon) does not answer: $output"; exit 77
fi
secret-tool clear orvane-test probe >/dev/null 2>&1 || true
ORVANE_TEST_SECRET_SERVICE=1 "$@"
status=$?
exit $status
