#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, replays the saved regression inputs, then runs
# each target for SECONDS (default 20) from the seed corpora made from the
# problem files in fuzz/seeds.
#
# Usage: scripts/fuzz.sh [SECONDS [TARGET...]]   (targets: position solve usi)
#
# New corpus entries collect in build-fuzz/corpus/TARGET and are used again by
# the next run; a crashing input is written to build-fuzz/crashes/ and makes
# the script fail. Exits 77 when clang or its fuzzer runtime is missing and
# cannot be installed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(position solve usi)

# clang with the libFuzzer and sanitizer runtimes, installed when missing.
probe() {
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer,address,undefined -o /dev/null - >/dev/null 2>&1
}
if ! probe; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-dev >/dev/null
  fi
  if ! probe; then
    echo "clang++ with the libFuzzer runtime is missing and cannot be installed here" >&2
    exit 77
  fi
fi

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKARVELO_FUZZ=ON -DKARVELO_WERROR=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j6 --target fuzz_seeds "${targets[@]/#/fuzz_}"

rm -rf build-fuzz/seeds
build-fuzz/fuzz/fuzz_seeds build-fuzz/seeds fuzz/seeds/*.tsv
mkdir -p build-fuzz/crashes

# A failed allocation returns null as in the engine's own build (the table
# falls back to a smaller size); a single allocation may be as large as the
# largest table.
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1
# Runs a fuzzer with the arguments; its output goes to LOG, and on failure the
# end of it is shown and the script stops.
run() {
  local log=$1 status=0
  shift
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" != 0 ]; then
    tail -n 60 "$log"
    echo "$* failed (status $status); crashing inputs are in build-fuzz/crashes/" >&2
    exit 1
  fi
}
for t in "${targets[@]}"; do
  fuzzer=build-fuzz/fuzz/fuzz_$t
  if compgen -G "fuzz/regressions/$t/*" >/dev/null; then
    echo "== fuzz_$t: regression inputs"
    run build-fuzz/fuzz_$t-regressions.log "$fuzzer" -close_fd_mask=1 fuzz/regressions/"$t"/*
    grep -c '^Executed' build-fuzz/fuzz_$t-regressions.log | sed 's/$/ inputs passed/'
  fi
  echo "== fuzz_$t: ${seconds} s"
  mkdir -p build-fuzz/corpus/"$t"
  run build-fuzz/fuzz_$t.log "$fuzzer" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -malloc_limit_mb=8192 \
    -close_fd_mask=1 -print_final_stats=1 -artifact_prefix=build-fuzz/crashes/"$t"- \
    build-fuzz/corpus/"$t" build-fuzz/seeds/"$t"
  grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|stat::number_of_executed_units|Done )' build-fuzz/fuzz_$t.log || true
done
