#!/usr/bin/env bash
# Installs what is missing, builds the installer of release 7.20 and starts it on
# the user's display; with --try, against the TDS test server in a scratch folder.
#
#   scripts/run.sh [--try] [installer arguments...]
#
# --try starts installer/tests/tds_server/tds_server.py with its example seed, points
# drive C: and the registry store into a new scratch folder, prints what to type into
# the form, and stops the server and removes the folder when the installer closes.
set -euo pipefail
cd "$(dirname "$0")/.."

try=false
if [ "${1:-}" = "--try" ]; then
  try=true
  shift
fi

# TARVIK_RUN_PROGRAM is for the trial's test only: it names a program to start in place
# of the installer, so nothing is built and no display is needed.
program=${TARVIK_RUN_PROGRAM:-}
if [ -z "$program" ]; then
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display (DISPLAY and WAYLAND_DISPLAY are unset); cannot show the installer window" >&2
    exit 1
  fi
  scripts/deps.sh
  # One configure and build at a time in build/run: two run.sh started together would
  # otherwise configure it at once and one would fail. The lock ends with the subshell,
  # before the installer starts, so a second installer is not kept waiting for the first.
  mkdir -p build
  (
    flock 9
    # No -Werror here: a user's newer compiler may warn where ours does not
    # (scripts/test.sh keeps it).
    cmake -S . -B build/run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_WERROR=OFF -DTARVIK_BENCH=OFF >/dev/null
    cmake --build build/run -j"$(nproc)" --target tarvik_v720
  ) 9>build/run.lock
  program=build/run/bin/tarvik_v720
fi

if ! $try; then
  exec "$program" "$@"
fi

tds_dir=$PWD/installer/tests/tds_server
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-try.XXXXXX")
server_pid=

stop_trial() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap stop_trial EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The installer and the server map drive letters alike, so the template's temporary copy
# on C: lies where RESTORE looks for it, and C:\sqldata is the data folder.
export RUNVEX_DRIVE_C=$scratch/c RUNVEX_REGISTRY=$scratch/registry
mkdir -p "$RUNVEX_DRIVE_C/sqldata"

# This script holds the server's command input, so the server also ends when the script
# is killed outright. Ctrl-C is left to the trap above; the server's own idle and lifetime
# limits are raised to a day, since a trial lasts as long as the installer is open.
coproc tds_server {
  trap '' INT
  exec python3 "$tds_dir/tds_server.py" --seed "$tds_dir/examples/seed.json" --idle 86400 --lifetime 86400
}
server_pid=$tds_server_PID
# A copy of its output of our own: bash drops a coprocess's descriptors once it has ended.
exec {server_out}<&"${tds_server[0]}"
word= port=
read -r -t 30 word port <&"$server_out" || true
exec {server_out}<&-
if [ "$word" != port ] || [ -z "$port" ]; then
  echo "run: the TDS test server did not start" >&2
  exit 1
fi

cat <<EOF
The TDS test server plays SQL Server on 127.0.0.1, port $port; drive C: and the registry
are in $scratch. Fill in the installer's form with:
  server:         127.0.0.1,$port   (服务器名称或IP)
  data folder:    C:\\sqldata   (软件数据安装路径)
  template:       $tds_dir/examples/zvcer446.dat   (模板数据库文件)
  administrator:  sa   (系统管理员)
  password:       sa   (密码)
The server stops and the scratch folder is removed when the installer closes.
EOF

status=0
"$program" "$@" || status=$?
exit "$status"
