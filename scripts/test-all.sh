#!/usr/bin/env bash
# Builds and runs the tests three times: an optimised build; a debug build
# under AddressSanitizer and UndefinedBehaviorSanitizer; and a build under
# ThreadSanitizer of the tests whose code runs on several threads.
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

# ThreadSanitizer: the roads with their workers (archive tests), kavrelc as
# a program (console tests), the work-file table (platform tests) and the
# roads under the dialog program's host (its host and road tests). Left out:
# - the Ctrl-C test of a key wait: the handler re-raises its signal; the
#   sanitizer holds signals back until the blocking read returns, which it
#   never does there, so kavrelc would not end.
# - the other dialog-program tests: Qt is not built with the sanitizer and
#   their windows run on one thread; the suppressions cover Qt's own
#   threads, which the road and host tests start through the window.
# - the engine tests: the engine codes on the thread that calls it.
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp"
cmake -S . -B build/thread -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVREL_SANITIZE=thread -DKAVREL_BENCH=OFF
cmake --build build/thread -j "$jobs" --target archive_tests console_tests platform_tests gui_tests
ctest --test-dir build/thread --output-on-failure -j "$jobs" -L '^(archive|console|platform)_tests$' -E '^TerminalRun\.CtrlC'
ctest --test-dir build/thread --output-on-failure -j "$jobs" -R '^(GuiHostTest|RoadTest)\.'
