#!/usr/bin/env bash
# The assembler's peak memory on a generated source of SIZE megabytes
# (default 20; bench/asm/generate_source.py writes it into the build
# directory): `kesto build` assembles it into a container, `--embed` into a
# Linux executable (and into a Windows one where a Windows run-time is
# found), `--web` into a web site (where a web run-time is found), while GNU
# time records the peak resident set. Prints the source size and, for each
# output, its size, the peak and its ratio to the source, and the peak for a
# one-line program (the process itself) beside it.
#
# Usage: scripts/bench_asm_memory.sh [SIZE_MB]
# Builds the tool and the run-time optimised in build/ unless
# KESTO_BENCH_BUILD names another directory; the build log lands in
# BUILD/bench_asm_memory.log. The Windows run-time: $KESTO_WINDOWS_RUNTIME or
# build-win32/bin/kesto-runtime.exe (scripts/windows.sh); the web run-time:
# $KESTO_WEB_RUNTIME or build-web/web (scripts/web.sh --build-only).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KESTO_BENCH_BUILD:-build}
megabytes=${1:-20}

mkdir -p "$build"
log=$build/bench_asm_memory.log
run() { "$@" >>"$log" 2>&1 || { tail -30 "$log"; echo "bench_asm_memory: failed: $* (log in $log)"; exit 2; }; }
: >"$log"
run cmake -S . -B "$build" -DKESTO_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
run cmake --build "$build" --target kesto kesto-runtime -j"$(nproc)"
[ -x /usr/bin/time ] || { echo "bench_asm_memory: GNU time (/usr/bin/time) is not installed"; exit 2; }

windows=${KESTO_WINDOWS_RUNTIME:-$PWD/build-win32/bin/kesto-runtime.exe}
web=${KESTO_WEB_RUNTIME:-$PWD/build-web/web}
kinds=(container embed)
[ -f "$windows" ] && kinds+=(windows) || echo "bench_asm_memory: no Windows run-time ($windows): --target windows left out"
[ -f "$web/kesto-web.wasm" ] && kinds+=(web) || echo "bench_asm_memory: no web run-time ($web): --web left out"

source=$build/asm_memory_source.kes
out=$build/asm_memory.out
run python3 bench/asm/generate_source.py $((megabytes * 1000000)) "$source"
peak() {  # KIND SOURCE: peak resident kilobytes of kesto build [options of KIND] SOURCE
    local options=()
    case $1 in
        embed) options=(--embed) ;;
        windows) options=(--embed --target windows) ;;
        web) options=(--web) ;;
    esac
    rm -rf "$out"
    KESTO_WINDOWS_RUNTIME=$windows KESTO_WEB_RUNTIME=$web /usr/bin/time -f "%M" -o "$build/asm_memory.time" \
        "$build/bin/kesto" build "${options[@]}" "$2" -o "$out" >>"$log" 2>&1 ||
        { tail -5 "$log"; echo "bench_asm_memory: kesto build ${options[*]} $2 failed"; exit 2; }
    cat "$build/asm_memory.time"
}
rows=()
for kind in "${kinds[@]}"; do
    small=$(peak "$kind" bench/startup/hello.kes)
    large=$(peak "$kind" "$source")
    rows+=("$kind $large $small $(du -sb "$out" | cut -f1)")
done
python3 - "$(stat -c %s "$source")" "${rows[@]}" <<'PY'
import sys
source = int(sys.argv[1])
mb = 1 << 20
names = {"container": "build", "embed": "build --embed", "windows": "--embed --target windows", "web": "build --web"}
print(f"source {source / mb:.1f} MB")
print(f"{'':26}{'output':>10}{'peak':>10}{'x source':>10}{'one-line':>10}")
for row in sys.argv[2:]:
    kind, large, small, size = row.split()
    large, small, size = int(large) * 1024, int(small) * 1024, int(size)
    print(f"{names[kind]:26}{size / mb:7.1f} MB{large / mb:7.1f} MB{large / source:9.1f}x{small / mb:7.1f} MB")
PY
rm -rf "$out" "$build/asm_memory.time"
