#!/usr/bin/env bash
# Builds one libFuzzer target (clang, ASan+UBSan) and runs it for a while, outside the tests:
#   scripts/fuzz.sh NAME SECONDS [libFuzzer options...]
#   scripts/fuzz.sh all SECONDS [libFuzzer options...]   (every target in turn, a summary at the end)
# NAME is one of the targets of fuzz/seeds.txt, which also names their seed folders under
# tests/fixtures. The growing corpus stays in build/fuzz/corpus/NAME and anything found lands in
# build/fuzz/findings/NAME. One worker, niced: the machine is shared.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages clang libclang-rt-dev
if [ $# -lt 2 ]; then
  sed -n '2,8p' "$0"
  exit 2
fi
NAME="$1"; SECONDS_TO_RUN="$2"; shift 2
BUILD="$ROOT/build/fuzz"
SEEDS_FILE="$ROOT/fuzz/seeds.txt"
TARGETS=($(grep -E '^[a-z]' "$SEEDS_FILE" | cut -d' ' -f1))

if [ "$NAME" != all ] && ! grep -qE "^$NAME( |$)" "$SEEDS_FILE"; then
  echo "unknown fuzz target: $NAME (one of: ${TARGETS[*]} all)" >&2
  exit 2
fi

if [ ! -f "$BUILD/build.ninja" ]; then
  # Line tables are enough for the sanitizers' stack traces and keep the build a few GB smaller.
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQM_BUILD_FUZZ=ON -DQM_UNITY_BUILD=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" >/dev/null
fi

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# run_target NAME SECONDS [options...]: builds, seeds and runs one target; its log is kept in
# build/fuzz/findings/NAME/fuzz.log.
run_target() {
  local name="$1" seconds="$2"; shift 2
  local corpus="$BUILD/corpus/$name" findings="$BUILD/findings/$name"
  local folder ending
  read -r _ folder ending < <(grep -E "^$name( |$)" "$SEEDS_FILE")
  mkdir -p "$corpus" "$findings"
  if [ -d "$ROOT/tests/fixtures/$folder" ]; then
    find "$ROOT/tests/fixtures/$folder" -maxdepth 1 -type f ! -name '.*' -name "*${ending:-}" -exec cp -n {} "$corpus/" \;
  fi
  (cd "$findings" && nice -n 10 "$BUILD/fuzz/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -timeout=10 -max_len=131072 -print_final_stats=1 -artifact_prefix="$findings/" "$@" "$corpus" 2>&1 | tee "$findings/fuzz.log")
}

if [ "$NAME" = all ]; then
  nice -n 10 cmake --build "$BUILD" --target fuzzers -j "$(jobs)"
  failed=()
  for target in "${TARGETS[@]}"; do
    echo "=== fuzz_$target for $SECONDS_TO_RUN s"
    run_target "$target" "$SECONDS_TO_RUN" "$@" || failed+=("$target")
  done
  echo "=== executions per target"
  for target in "${TARGETS[@]}"; do
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD/findings/$target/fuzz.log" | grep -o '[0-9]*$' || true)"
    printf '%-16s %s\n' "$target" "${runs:-?}"
  done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "findings in: ${failed[*]} (see build/fuzz/findings/NAME)" >&2
    exit 1
  fi
else
  nice -n 10 cmake --build "$BUILD" --target "fuzz_$NAME" -j "$(jobs)"
  run_target "$NAME" "$SECONDS_TO_RUN" "$@"
fi
