#!/usr/bin/env bash
# Runs the whole-program benchmarks of bench/programs/: each algorithm as a
# Kesto program (run by the player, headless), as Lua 5.4 and as Python 3,
# side by side in one run. Every round runs the three versions one after
# the other; the best wall time of each over the rounds is kept. Prints the
# times and the ratios Kesto / Lua and Kesto / Python (below 1: Kesto is
# faster), and fails when the three versions do not print the same result.
#
# Usage: scripts/bench_programs.sh [ROUNDS] [NAME...]   (default 5 rounds, all)
# Builds the player optimised in build/ unless KESTO_BENCH_BUILD names
# another directory; the build log lands in BUILD/bench_programs.log.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KESTO_BENCH_BUILD:-build}
rounds=${1:-5}
[ $# -gt 0 ] && shift

mkdir -p "$build"
log=$build/bench_programs.log
run() { "$@" >>"$log" 2>&1 || { tail -30 "$log"; echo "bench_programs: failed: $* (log in $log)"; exit 2; }; }
: >"$log"
run cmake -S . -B "$build" -DKESTO_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
run cmake --build "$build" --target kesto -j"$(nproc)"
command -v lua5.4 >/dev/null || { echo "bench_programs: lua5.4 is not installed"; exit 2; }

python3 - "$build/bin/kesto" "$rounds" "$@" <<'PY'
import glob, os, subprocess, sys, time

kesto, rounds, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
here = "bench/programs"
if not names:
    names = sorted(os.path.basename(p)[:-4] for p in glob.glob(f"{here}/*.kes"))
env = dict(os.environ, KESTO_BACKEND="headless", LANG="C.UTF-8", KESTO_LANGUAGE="9")
env.pop("KESTO_QUIT_AFTER_TICKS", None)
peers = {
    "kesto": lambda n: [kesto, "run", "--headless", f"{here}/{n}.kes"],
    "lua": lambda n: ["lua5.4", f"{here}/{n}.lua"],
    "python": lambda n: [sys.executable, f"{here}/{n}.py"],
}

def timed(cmd):
    start = time.perf_counter()
    result = subprocess.run(cmd, capture_output=True, env=env)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"bench_programs: {' '.join(cmd)} failed ({result.returncode}): {result.stderr.decode()}")
    return elapsed, result.stdout

print(f"{'benchmark':10} {'kesto s':>9} {'lua s':>9} {'python s':>9} {'kesto/lua':>10} {'kesto/python':>13}")
failed = False
for name in names:
    best = {p: float("inf") for p in peers}
    outputs = {}
    for _ in range(rounds):
        for peer, cmd in peers.items():
            t, out = timed(cmd(name))
            best[peer] = min(best[peer], t)
            outputs[peer] = out
    if len(set(outputs.values())) != 1:
        failed = True
        print(f"{name}: results differ: " + ", ".join(f"{p} {o!r}" for p, o in outputs.items()))
        continue
    k, l, p = best["kesto"], best["lua"], best["python"]
    print(f"{name:10} {k:9.3f} {l:9.3f} {p:9.3f} {k / l:10.2f} {k / p:13.2f}")
sys.exit(1 if failed else 0)
PY
