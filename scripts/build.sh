#!/usr/bin/env bash
# Configures and builds into build/ (the executable is build/bin/velkora).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default
cmake --build --preset default
