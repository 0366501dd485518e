#!/usr/bin/env bash
# Installs what is missing, builds the tool set twice (plain, and with
# AddressSanitizer + UndefinedBehaviorSanitizer) and runs the whole test suite in
# both, then runs each fuzzer briefly on its seed corpus (ORVEX_FUZZ_SECONDS
# each, 15 by default; 0 leaves the fuzzers out).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

if git rev-parse --git-dir >/dev/null 2>&1; then
  echo "== format check =="
  git ls-files -z '*.cpp' '*.hpp' '*.h' | xargs -0 clang-format --dry-run --Werror
fi

# Configure, build and test one preset of CMakePresets.json.
jobs=$(nproc)
run_suite() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$jobs"
}

echo "== plain build =="
run_suite release
echo "== sanitizer build (ASan + UBSan) =="
run_suite sanitize

fuzz_seconds=${ORVEX_FUZZ_SECONDS:-15}
if [ "$fuzz_seconds" -gt 0 ]; then
  echo "== fuzzers (libFuzzer, ASan + UBSan), ${fuzz_seconds}s each on the seed corpus =="
  bash tools/fuzz.sh "$fuzz_seconds"
fi
