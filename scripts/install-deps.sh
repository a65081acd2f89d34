#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the benchmarks need.
# Quick and quiet when everything is present; runs apt-get update only when
# something is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ lld ccache pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    nlohmann-json3-dev
    libicu-dev libcairo2-dev libpng-dev libtbb-dev
    libfreetype-dev libharfbuzz-dev fonts-dejavu-core fonts-wqy-microhei fonts-kacst
    libsdl2-dev libimgui-dev libgl-dev libegl-dev libgl1-mesa-dri xvfb xauth libboost-dev
    libspnav-dev libx11-dev
    libpugixml-dev zlib1g-dev
    python3-ezdxf
    qpdf poppler-utils librsvg2-bin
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

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
