#!/usr/bin/env bash
# Line coverage of the fuzz targets: builds them with clang's source-based
# coverage in build/fuzzcoverage, runs each once over its committed corpus
# and over what scripts/fuzz.sh found (build/fuzz/corpus/<target>), and
# reports the lines of engine/ and archive/ they reached.
# Usage: scripts/fuzz-coverage.sh [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(dekavrel textdecoder roundtrip archivereader xmlreader extraction xmlextraction)
fi
build=build/fuzzcoverage
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DKAVREL_FUZZ=ON -DKAVREL_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate"
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"
rm -rf "$build/profiles"
mkdir -p "$build/profiles"
objects=()
for target in "${targets[@]}"; do
  corpora=("tests/fuzz/corpus/$target")
  if [ -d "build/fuzz/corpus/$target" ]; then corpora+=("build/fuzz/corpus/$target"); fi
  LLVM_PROFILE_FILE="$build/profiles/$target.profraw" "$build/fuzz_$target" -runs=0 "${corpora[@]}" 2>&1 |
    grep -E "INITED|ERROR" || true
  objects+=(-object "$build/fuzz_$target")
done
llvm-profdata-14 merge -o "$build/profiles/all.profdata" "$build"/profiles/*.profraw
llvm-cov-14 report "${objects[@]:1}" -instr-profile="$build/profiles/all.profdata" engine archive
