#!/usr/bin/env bash
# Builds the fuzzers with clang (libFuzzer + ASan + UBSan) and runs each for a
# while (default 60 seconds), starting from its seed corpus in fuzz/corpus.
# New inputs gather in build/fuzz-corpus, crashes in build/fuzz-findings; a
# crash worth keeping goes into fuzz/corpus/<name>, so that every later run
# (and the test command's short run) tries it first.
#   bash tools/fuzz.sh [SECONDS] [FUZZER ...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
seconds=${1:-60}; shift || true
build=build/fuzz
cmake --preset fuzz >/dev/null
fuzzers=("$@")
[ ${#fuzzers[@]} -gt 0 ] || mapfile -t fuzzers < <(ls fuzz/corpus)
cmake --build --preset fuzz -j "$(nproc)" --target "${fuzzers[@]/#/fuzz_}"
mkdir -p build/fuzz-findings
status=0
for f in "${fuzzers[@]}"; do
  corpus="build/fuzz-corpus/$f"
  mkdir -p "$corpus"
  echo "== fuzz_$f for ${seconds}s =="
  "$build/bin/fuzz_$f" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix=build/fuzz-findings/"$f"- "$corpus" "fuzz/corpus/$f" \
    >"build/fuzz-findings/$f.log" 2>&1 || status=1
  grep -E '^#[0-9]+.*DONE|stat::number_of_executed_units|ERROR|SUMMARY' "build/fuzz-findings/$f.log" || true
done
exit $status
