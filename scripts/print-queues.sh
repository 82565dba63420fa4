#!/usr/bin/env bash
# The print system the tests print through: starts the CUPS scheduler when it
# is not running and creates the "PDF" queue (and "PDF2", a second one for the
# default-printer tests) on the cups-pdf driver when they are missing. Needs
# root or sudo for both. Where no scheduler can run, the printing tests say so
# and are skipped.
set -uo pipefail

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

running() { lpstat -r 2>/dev/null | grep -q "is running"; }

if ! running; then
    if command -v cupsd >/dev/null; then
        $sudo cupsd || true
        for _ in $(seq 50); do running && break; sleep 0.1; done
    fi
fi
if ! running; then
    echo "print-queues: no CUPS scheduler runs here; the printing tests will be skipped"
    exit 0
fi

ppd=lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
for queue in PDF PDF2; do
    if ! lpstat -v "$queue" >/dev/null 2>&1; then
        $sudo lpadmin -p "$queue" -v cups-pdf:/ -E -m "$ppd" 2>/dev/null \
            || echo "print-queues: could not create the $queue queue"
    fi
done
