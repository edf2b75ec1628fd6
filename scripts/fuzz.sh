#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz/) and runs each for SECONDS (default
# 300) from its seed corpus in fuzz/corpus/; new inputs go to build-fuzz/fuzz/TARGET-corpus.
# Prints the executions each reached; a crash stops with its reproducer file named.
# FUZZ_SEED fixes libFuzzer's random seed (CI uses 1, so a run can be repeated).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
build=${FUZZ_BUILD:-build-fuzz}
jobs=${JOBS:-$(nproc)}
targets=(screens_fuzz driver_fuzz settings_fuzz server_form_fuzz)

cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSABORA_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for t in "${targets[@]}"; do
  out="$build/fuzz"
  mkdir -p "$out/$t-corpus"
  log="$out/$t.log"
  if "$out/$t" -max_total_time="$seconds" -seed="${FUZZ_SEED:-0}" -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$out/$t-" "$out/$t-corpus" "fuzz/corpus/$t" \
    >"$log" 2>&1; then
    execs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
    echo "$t: ${execs:-?} executions in ${seconds} s, no crash"
  else
    echo "$t: CRASH; the reproducer is the $out/$t-* file named below" >&2
    grep -E "^(==|SUMMARY|artifact_prefix|Test unit written|screen )" "$log" | tail -20 >&2 || true
    status=1
  fi
done
exit $status
