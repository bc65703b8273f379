#!/usr/bin/env bash
# Builds the run-time and runs the built-in demo program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
exec build/bin/kesto demo "$@"
