#!/usr/bin/env bash
# Builds the app and starts it on the device console. Arguments go to the program
# (for example: --script session.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target lumora
exec build/release/lumora "$@"
