#!/usr/bin/env bash
# Runs a command the way a desktop session sees its settings: on a private
# D-Bus session bus with the dconf settings backend, the settings kept in a
# temporary folder that goes away afterwards.
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
export XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime"
export GSETTINGS_BACKEND=dconf
unset DBUS_SESSION_BUS_ADDRESS
dbus-run-session -- "$@"
