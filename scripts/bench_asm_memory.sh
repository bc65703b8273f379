#!/usr/bin/env bash
# The assembler's peak memory on a generated source of SIZE megabytes
# (default 20; bench/asm/generate_source.py writes it into the build
# directory): `kesto build` assembles it into a container while GNU time
# records the peak resident set. Prints the source size, the peak, their
# ratio, and the peak for a one-line program (the process itself) beside it.
#
# Usage: scripts/bench_asm_memory.sh [SIZE_MB]
# Builds the tool optimised in build/ unless KESTO_BENCH_BUILD names another
# directory; the build log lands in BUILD/bench_asm_memory.log.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KESTO_BENCH_BUILD:-build}
megabytes=${1:-20}

mkdir -p "$build"
log=$build/bench_asm_memory.log
run() { "$@" >>"$log" 2>&1 || { tail -30 "$log"; echo "bench_asm_memory: failed: $* (log in $log)"; exit 2; }; }
: >"$log"
run cmake -S . -B "$build" -DKESTO_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
run cmake --build "$build" --target kesto -j"$(nproc)"
[ -x /usr/bin/time ] || { echo "bench_asm_memory: GNU time (/usr/bin/time) is not installed"; exit 2; }

source=$build/asm_memory_source.kes
run python3 bench/asm/generate_source.py $((megabytes * 1000000)) "$source"
peak() {  # peak resident kilobytes of: kesto build SOURCE
    /usr/bin/time -f "%M" -o "$build/asm_memory.time" "$build/bin/kesto" build "$1" -o "$build/asm_memory.out" >>"$log" 2>&1 ||
        { tail -5 "$log"; echo "bench_asm_memory: kesto build $1 failed"; exit 2; }
    cat "$build/asm_memory.time"
}
small=$(peak bench/startup/hello.kes)
large=$(peak "$source")
bytes=$(stat -c %s "$source")
out=$(stat -c %s "$build/asm_memory.out")
python3 - "$bytes" "$large" "$small" "$out" <<'PY'
import sys
bytes, large, small, out = int(sys.argv[1]), int(sys.argv[2]) * 1024, int(sys.argv[3]) * 1024, int(sys.argv[4])
mb = 1 << 20
print(f"source {bytes / mb:8.1f} MB   container {out / mb:8.1f} MB")
print(f"peak   {large / mb:8.1f} MB   ({large / bytes:.1f} x the source; a one-line program: {small / mb:.1f} MB)")
PY
rm -f "$build/asm_memory.out" "$build/asm_memory.time"
