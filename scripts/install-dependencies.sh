#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when any is missing
# (Ninja, the compiler cache and lld speed the test command's builds up).
# Besides the faces themes name, small fonts for names in other scripts: Chinese, Japanese
# and Korean (WenQuanYi Micro Hei), Devanagari (Lohit) and Thai (Loma); DejaVu Sans already
# has Arabic and Hebrew. The SDL window's tests drive a virtual X display with
# xdotool and read it with xprop and xwininfo, under a small window manager (jwm).
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache lld-14 pkg-config clang libclang-rt-14-dev
    zlib1g-dev libminizip-dev libdeflate-dev libjpeg62-turbo-dev libpng-dev libgif-dev
    libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core
    fonts-wqy-microhei fonts-lohit-deva fonts-tlwg-loma-ttf
    libsqlite3-dev libicu-dev libsdl2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool x11-utils jwm
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
