#!/usr/bin/env bash
# Builds kesto_bench (optimised, in build/ unless KESTO_BENCH_BUILD names
# another directory), runs every benchmark once with JSON output and prints
# each one's throughput beside its memcpy baseline from the same run.
#
# Pairing convention: a benchmark named BM_X/CASE is set against BM_memcpy/CASE,
# and a benchmark named BM_X (no case) against BM_memcpy; the baseline copies
# the bytes the benchmark reports with SetBytesProcessed (bench/baseline.h
# has one to register per case). "vs memcpy" is the benchmark's bytes per
# second divided by the baseline's: 0.25 means a quarter of memcpy's speed.
# Benchmarks without bytes or without a baseline are listed with their time.
#
# Usage: scripts/bench.sh [benchmark options, e.g. --benchmark_filter=Image]
# The JSON lands in BUILD/bench.json, build and console output in BUILD/bench.log.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KESTO_BENCH_BUILD:-build}

mkdir -p "$build"
log=$build/bench.log
run() { "$@" >>"$log" 2>&1 || { tail -30 "$log"; echo "bench: failed: $* (log in $log)"; exit 2; }; }
: >"$log"
run cmake -S . -B "$build" -DKESTO_WERROR=ON -DKESTO_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
run cmake --build "$build" --target kesto_bench -j"$(nproc)"
run "$build/bin/kesto_bench" --benchmark_out="$build/bench.json" --benchmark_out_format=json "$@"

python3 - "$build/bench.json" <<'PY'
import json, sys

runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
by_name = {b["name"]: b for b in runs}

def baseline_of(name):
    slash = name.find("/")
    return "BM_memcpy" + (name[slash:] if slash >= 0 else "")

def rate(b):
    bps = b.get("bytes_per_second")
    return f"{bps / 2**20:10.1f} MB/s" if bps else f"{b['real_time']:10.1f} {b['time_unit']}"

width = max(len(n) for n in by_name) if by_name else 10
print(f"{'benchmark':{width}}  {'throughput':>15}  vs memcpy")
for b in runs:
    name = b["name"]
    if name.startswith("BM_memcpy"):
        continue
    base = by_name.get(baseline_of(name))
    ratio = "-"
    if base and b.get("bytes_per_second") and base.get("bytes_per_second"):
        ratio = f"{b['bytes_per_second'] / base['bytes_per_second']:.3f}"
    elif "cpu_per_real_s" in b:  # work done in time: CPU seconds per second it stands for
        ratio = f"{b['cpu_per_real_s']:.4f} of real time"
    print(f"{name:{width}}  {rate(b):>15}  {ratio}")
for b in runs:
    if b["name"].startswith("BM_memcpy"):
        print(f"{b['name']:{width}}  {rate(b):>15}  (baseline)")
PY
