#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those missing. Runs apt-get as root
# (directly, or through sudo when not root).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache mold
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev nlohmann-json3-dev libcpp-httplib-dev zlib1g-dev
  libavformat-dev libavcodec-dev libavfilter-dev libavutil-dev libswscale-dev libswresample-dev
  libx264-dev ffmpeg time
  libpng-dev libjpeg-dev libgif-dev libicu-dev libxml2-dev uuid-dev
  libedit-dev
  libcairo2-dev libpango1.0-dev fonts-inter fonts-noto-color-emoji fonts-noto-cjk fonts-material-design-icons-iconfont libsdl2-dev
  chromium-headless-shell
  clang libclang-rt-14-dev
)

# The browser never runs as root: a program started as root runs it as this system user.
if [ "$(id -u)" -eq 0 ] && ! getent passwd lumora-browser >/dev/null; then
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin lumora-browser
fi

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
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
