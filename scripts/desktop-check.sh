#!/usr/bin/env bash
# Runs the GUI tests on a real X server (Xvfb) instead of Qt's offscreen
# platform, so the windows are made, shown and grabbed as on a desktop.
# Screenshots land in build/release/screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j4 --target gui_tests
xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb build/release/gui_tests "$@"
