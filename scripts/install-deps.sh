#!/usr/bin/env bash
# Installs the Debian packages that the named groups need, skipping the ones
# already present. Runs as root or through sudo.
#     program  building and running Marlo (scripts/start.sh)
#     package  what making the Debian package adds: the `file` tool and
#              dpkg-shlibdeps, which cpack runs (README, "Installing")
#     test     what the tests add: GoogleTest, a CUPS scheduler with the
#              cups-pdf printer, the X server, window manager and tools the
#              end-to-end test drives the program with, the session bus and
#              dconf of the wallpaper test, the tools that make and read the
#              fixtures, and the package's tools for the test that makes
#              the package (scripts/test.sh)
#     bench    what the benchmarks add: OpenCV and the reference tools
#              (scripts/bench.sh)
#     fuzz     what the picture fuzz adds: the tools that write the sound
#              files it compares and damages, and PIL to compare with
#              (tests/platform/imaging/fuzz/tool_files.py)
set -euo pipefail

declare -A groups=(
    [program]="cmake g++ make pkg-config
        qt6-base-dev qt6-multimedia-dev qt6-image-formats-plugins libqt6svg6
        libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
        libmagick++-6.q16-dev libtiff-dev libcups2-dev libxcb1-dev libglib2.0-dev
        fonts-dejavu-core gsettings-desktop-schemas dconf-gsettings-backend xdg-utils"
    [package]="file dpkg-dev"
    [test]="libgtest-dev libgmock-dev python3 file dpkg-dev
        ffmpeg imagemagick poppler-utils desktop-file-utils
        xvfb openbox xdotool x11-utils
        dbus dconf-service
        cups printer-driver-cups-pdf"
    [fuzz]="python3-pil imagemagick ffmpeg netpbm libtiff-tools gifsicle libjpeg-turbo-progs
        gimp graphicsmagick giflib-tools pngcrush optipng zopfli pngquant python3-tifffile
        libimage-exiftool-perl"
    [bench]="libopencv-dev
        ffmpeg imagemagick
        dbus dconf-service
        cups printer-driver-cups-pdf"
)

if [ $# -eq 0 ]; then
    echo "usage: $0 program|package|test|bench|fuzz ..." >&2
    exit 2
fi
packages=()
for group in "$@"; do
    if [ -z "${groups[$group]+set}" ]; then
        echo "install-deps: no group named $group (program, package, test, bench, fuzz)" >&2
        exit 2
    fi
    read -r -a listed <<<"$(echo ${groups[$group]})"
    packages+=("${listed[@]}")
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
