#!/usr/bin/env bash
# Builds and runs every test twice: an optimised build, and a debug build under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
for variant in release sanitize; do
  if [ "$variant" = release ]; then
    flags=(-DCMAKE_BUILD_TYPE=Release)
  else
    flags=(-DCMAKE_BUILD_TYPE=Debug -DKAVREL_SANITIZE=ON)
  fi
  cmake -S . -B "build/$variant" "${flags[@]}"
  cmake --build "build/$variant" -j "$jobs"
  ctest --test-dir "build/$variant" --output-on-failure -j "$jobs"
done
