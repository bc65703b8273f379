#!/usr/bin/env bash
# Start-up of a headless run beside Lua's: `kesto run --headless` of a
# one-line program (bench/startup/hello.kes) and `lua5.4 -e ''`, each run
# ROUNDS times alternately in one session; prints the best and the median
# wall time of each, their ratio, and the shared libraries the headless run
# loaded (none of the desktop's GTK, GDK, SDL or PulseAudio may be among them).
#
# Usage: scripts/bench_startup.sh [ROUNDS]   (default 50)
# Builds the player optimised in build/ unless KESTO_BENCH_BUILD names
# another directory; the build log lands in BUILD/bench_startup.log.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KESTO_BENCH_BUILD:-build}
rounds=${1:-50}

mkdir -p "$build"
log=$build/bench_startup.log
run() { "$@" >>"$log" 2>&1 || { tail -30 "$log"; echo "bench_startup: failed: $* (log in $log)"; exit 2; }; }
: >"$log"
run cmake -S . -B "$build" -DKESTO_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
run cmake --build "$build" --target kesto -j"$(nproc)"
command -v lua5.4 >/dev/null || { echo "bench_startup: lua5.4 is not installed"; exit 2; }

python3 - "$build/bin/kesto" "$rounds" <<'PY'
import os, re, statistics, subprocess, sys, time

kesto, rounds = sys.argv[1], int(sys.argv[2])
env = dict(os.environ, LANG="C.UTF-8")
env.pop("KESTO_BACKEND", None)
cases = {
    "kesto run --headless hello.kes": [kesto, "run", "--headless", "bench/startup/hello.kes"],
    "lua5.4 -e ''": ["lua5.4", "-e", ""],
}
times = {name: [] for name in cases}
for _ in range(rounds):
    for name, cmd in cases.items():
        start = time.perf_counter()
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, env=env)
        times[name].append(time.perf_counter() - start)

print(f"{'start-up':34} {'best ms':>8} {'median ms':>10}")
for name, t in times.items():
    print(f"{name:34} {min(t) * 1000:8.2f} {statistics.median(t) * 1000:10.2f}")
k, l = (min(times[n]) for n in cases)
print(f"kesto / lua (best): {k / l:.2f}")

# Which shared objects the headless run maps: the loader lists each one.
traced = subprocess.run(cases["kesto run --headless hello.kes"], env=dict(env, LD_DEBUG="files"),
                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
libs = sorted(set(re.findall(r"file=(\S+?)\s+\[0\];\s+needed by", traced)) |
              set(re.findall(r"file=(\S+?)\s+\[0\];\s+dynamically loaded", traced)))
desktop = [l for l in libs if re.match(r"lib(gtk|gdk|SDL|pulse|X11|wayland)", l)]
print(f"shared libraries loaded: {len(libs)}; desktop among them: {', '.join(desktop) or 'none'}")
PY
