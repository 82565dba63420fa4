#!/usr/bin/env bash
# scripts/print-queues.sh run with a plain user's PATH, which leaves out
# /usr/sbin where Debian keeps the CUPS scheduler and its administration
# programs: wherever Debian's scheduler is installed, it runs afterwards with
# the queues the printing tests use. Where it is not installed no scheduler
# can run, and this test is skipped as the printing tests are.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

scheduler=$(dpkg-query -L cups-daemon 2>/dev/null | grep '/cupsd$' | head -n 1)
if [ -z "$scheduler" ]; then
    echo "the CUPS scheduler (cups-daemon) is not installed: no scheduler can run here"
    exit 77
fi

env PATH=/usr/local/bin:/usr/bin:/bin bash "$root/scripts/print-queues.sh"

status=0
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
    echo "FAIL: $scheduler is installed but does not run"
    status=1
fi
for queue in PDF PDF2 PDFSTOPPED; do
    if ! lpstat -v "$queue" >/dev/null 2>&1; then
        echo "FAIL: no $queue queue"
        status=1
    fi
done
if ! lpstat -p PDFSTOPPED 2>/dev/null | grep -q "disabled"; then
    echo "FAIL: the PDFSTOPPED queue is not stopped"
    status=1
fi
exit $status
