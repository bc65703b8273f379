#!/usr/bin/env bash
# Builds every libFuzzer target of tests/fuzz/ (clang, KESTO_FUZZ=ON) and runs
# each for SECONDS (default 60) on its corpus under fuzz-out/NAME/corpus,
# seeded from tests/fuzz/corpus/NAME when that exists. Prints one line per
# target; exits non-zero when any target crashed (the input that did it is
# kept as fuzz-out/NAME/crash-* and the log as fuzz-out/NAME/log.txt).
# Usage: scripts/fuzz.sh [SECONDS [TARGET...]]
# Environment: KESTO_FUZZ_BUILD (build directory, default build-fuzz),
# KESTO_FUZZ_ARGS (extra libFuzzer options).
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=${KESTO_FUZZ_BUILD:-build-fuzz}

mkdir -p "$build"
log=$build/fuzz_build.log
{
  CC=clang CXX=clang++ cmake -S . -B "$build" -DKESTO_FUZZ=ON -DKESTO_TESTS=OFF -DKESTO_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
    cmake --build "$build" --target fuzz_all -j"$(nproc)"
} >"$log" 2>&1 || {
  tail -30 "$log"
  echo "fuzz: build failed (log in $log)"
  exit 2
}

if (($#)); then targets=("$@"); else mapfile -t targets <"$build/fuzz_targets.txt"; fi
failed=0
for t in "${targets[@]}"; do
  [ -n "$t" ] || continue
  out=fuzz-out/$t
  mkdir -p "$out/corpus"
  seeds=()
  [ -d "tests/fuzz/corpus/$t" ] && seeds=("tests/fuzz/corpus/$t")
  # The corpus directory comes first: libFuzzer adds new inputs only there.
  # shellcheck disable=SC2086
  "$build/bin/$t" "$out/corpus" "${seeds[@]}" -max_total_time="$seconds" -timeout=10 \
    -artifact_prefix="$out/" -print_final_stats=1 ${KESTO_FUZZ_ARGS:-} >"$out/log.txt" 2>&1
  rc=$?
  runs=$(grep -o 'number_of_executed_units: *[0-9]*' "$out/log.txt" | tail -1 | grep -o '[0-9]*$')
  cov=$(grep -o 'cov: [0-9]*' "$out/log.txt" | tail -1 | grep -o '[0-9]*')
  corpus=$(find "$out/corpus" -type f | wc -l)
  if [ "$rc" -eq 0 ]; then
    echo "$t: ok, ${runs:-?} runs in ${seconds}s, coverage ${cov:-?}, corpus $corpus"
  else
    artifact=$(ls -t "$out"/crash-* "$out"/leak-* "$out"/timeout-* "$out"/oom-* 2>/dev/null | head -1)
    echo "$t: FAILED (exit $rc) after ${runs:-?} runs, input ${artifact:-none}, log $out/log.txt"
    failed=1
  fi
done
exit $failed
