#!/usr/bin/env bash
# Checks that every source file compiles on its own, as the default (non-unity) build compiles it:
# the test command's unity builds hide an include that a file lacks but a batch-mate brings. Each
# file is only parsed (-fsyntax-only) with its own flags, so warnings stay errors. CI runs this
# beside the test command; it fails naming the file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

mkdir -p build
cmake -S . -B build/alone -G Ninja -DLUMORA_BUILD_BENCH=ON >build/alone-configure.log 2>&1 ||
  { cat build/alone-configure.log; exit 1; }
cmake -DBUILD_DIR=build/alone -P cmake/CompileAlone.cmake
if ! ninja -f build/alone/compile_alone.ninja -k 0 -j "$(nproc)" >build/alone/compile-alone.log 2>&1; then
  grep -v '^\[[0-9]*/[0-9]*\] ' build/alone/compile-alone.log | head -80
  echo "A source file does not compile alone (see above; build/alone/compile-alone.log has it all)."
  exit 1
fi
echo "compile alone: every source file compiles on its own"
