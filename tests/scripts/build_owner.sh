#!/usr/bin/env bash
# The scripts that build, run through sudo, give the build folders back to
# the user who called sudo when they end, however they end; run by root
# itself or by a user they change nothing. `id` and `chown` are stand-ins
# that play the user and note what would change hands.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/project/build" "$work/project/build-asan"
cat >"$work/bin/id" <<'STUB'
#!/bin/sh
echo "$FAKE_UID"
STUB
cat >"$work/bin/chown" <<'STUB'
#!/bin/sh
echo "$*" >>"$CHOWN_LOG"
STUB
chmod +x "$work/bin/id" "$work/bin/chown"

status=0
# case: the uid the script runs as, SUDO_UID ("-" for none), how the script
# ends, and the folders expected to change hands.
check() {
    local name=$1 uid=$2 sudo_uid=$3 ending=$4 expected=$5
    local log="$work/chown-$name.log"
    : >"$log"
    (
        cd "$work/project" || exit 1
        export PATH="$work/bin:$PATH" FAKE_UID="$uid" CHOWN_LOG="$log"
        if [ "$sudo_uid" = "-" ]; then unset SUDO_UID SUDO_GID; else export SUDO_UID="$sudo_uid" SUDO_GID=100; fi
        bash -c "set -e; source '$root/scripts/build-owner.sh'; $ending"
    )
    local got
    got=$(tr '\n' ';' <"$log")
    if [ "$got" != "$expected" ]; then
        echo "FAIL $name: chown got '$got', expected '$expected'"
        status=1
    fi
}
check through-sudo 0 1000 "true" "-R 1000:100 build;-R 1000:100 build-asan;"
check through-sudo-failing 0 1000 "false" "-R 1000:100 build;-R 1000:100 build-asan;"
check root-itself 0 - "true" ""
check sudo-to-root 0 0 "true" ""
check a-user 1000 1000 "true" ""

# Every script that builds takes part.
for script in start.sh test.sh bench.sh; do
    if ! grep -q '^source scripts/build-owner.sh$' "$root/scripts/$script"; then
        echo "FAIL scripts/$script does not give the build folders back"
        status=1
    fi
done
exit $status
