#!/usr/bin/env bash
# The print system the tests print through: starts the CUPS scheduler when it
# is not running and creates the queues on the cups-pdf driver when they are
# missing: "PDF", "PDF2" (a second one for the default-printer tests) and
# "PDFSTOPPED" (kept stopped, for the test of a job sent to a stopped
# printer). Needs root or sudo for both. Where no scheduler can run, the
# printing tests say so and are skipped.
set -uo pipefail

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

# An administration program of CUPS: Debian puts cupsd, lpadmin and
# cupsdisable into /usr/sbin, which a plain user's PATH leaves out.
cups_tool() {
    local folder
    command -v "$1" && return 0
    for folder in /usr/local/sbin /usr/sbin /sbin; do
        if [ -x "$folder/$1" ]; then
            echo "$folder/$1"
            return 0
        fi
    done
    return 1
}

running() { lpstat -r 2>/dev/null | grep -q "is running"; }

if ! running; then
    if cupsd=$(cups_tool cupsd); then
        $sudo "$cupsd" || true
        for _ in $(seq 50); do running && break; sleep 0.1; done
    fi
fi
if ! running; then
    echo "print-queues: no CUPS scheduler runs here; the printing tests will be skipped"
    exit 0
fi

lpadmin=$(cups_tool lpadmin) || lpadmin=lpadmin
ppd=lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
for queue in PDF PDF2 PDFSTOPPED; do
    if ! lpstat -v "$queue" >/dev/null 2>&1; then
        $sudo "$lpadmin" -p "$queue" -v cups-pdf:/ -E -m "$ppd" 2>/dev/null \
            || echo "print-queues: could not create the $queue queue"
    fi
done
if ! lpstat -p PDFSTOPPED 2>/dev/null | grep -q "disabled"; then
    cupsdisable=$(cups_tool cupsdisable) || cupsdisable=cupsdisable
    $sudo "$cupsdisable" PDFSTOPPED 2>/dev/null || echo "print-queues: could not stop the PDFSTOPPED queue"
fi
