#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Marlo need,
# skipping the ones already present. Runs as root or through sudo.
set -euo pipefail

packages=(
    cmake g++ make pkg-config git
    qt6-base-dev qt6-multimedia-dev qt6-image-formats-plugins libqt6svg6
    libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
    libmagick++-6.q16-dev libcups2-dev libxcb1-dev
    libopencv-dev
    libgtest-dev libgmock-dev
    ffmpeg imagemagick file xvfb xauth fonts-dejavu-core desktop-file-utils
    openbox xdotool x11-utils python3
    libglib2.0-dev gsettings-desktop-schemas dconf-gsettings-backend dconf-service dbus
    cups printer-driver-cups-pdf poppler-utils
)

missing=()
for p in "${packages[@]}"; do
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
