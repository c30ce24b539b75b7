#!/usr/bin/env bash
# Builds one libFuzzer target (clang, ASan+UBSan) and runs it for a while, outside the tests:
#   scripts/fuzz.sh NAME SECONDS [libFuzzer options...]
# NAME is one of: csv npy npz metar gdl90 share geojson preferences weather_json backend_json tile
# search. Seeds come from tests/fixtures; the growing corpus stays in build/fuzz/corpus/NAME and
# anything found lands in build/fuzz/findings/NAME. One worker, niced: the machine is shared.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
if [ $# -lt 2 ]; then
  sed -n '2,7p' "$0"
  exit 2
fi
NAME="$1"; SECONDS_TO_RUN="$2"; shift 2
BUILD="$ROOT/build/fuzz"

case "$NAME" in
  csv) SEEDS=(logbook) ;;
  npy) SEEDS=(npy) ;;
  npz) SEEDS=(npy) ;;
  share) SEEDS=(share) ;;
  metar|gdl90|geojson|preferences|weather_json|backend_json|tile|search) SEEDS=("fuzz/$NAME") ;;
  *) echo "unknown fuzz target: $NAME" >&2; exit 2 ;;
esac

if [ ! -f "$BUILD/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQM_BUILD_FUZZ=ON -DQM_UNITY_BUILD=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" >/dev/null
fi
nice -n 10 cmake --build "$BUILD" --target "fuzz_$NAME" -j 4

CORPUS="$BUILD/corpus/$NAME"
FINDINGS="$BUILD/findings/$NAME"
mkdir -p "$CORPUS" "$FINDINGS"
for folder in "${SEEDS[@]}"; do
  case "$NAME" in
    npy) find "$ROOT/tests/fixtures/$folder" -maxdepth 1 -name '*.npy' -exec cp -n {} "$CORPUS/" \; ;;
    npz) find "$ROOT/tests/fixtures/$folder" -maxdepth 1 -name '*.npz' -exec cp -n {} "$CORPUS/" \; ;;
    *) [ -d "$ROOT/tests/fixtures/$folder" ] && find "$ROOT/tests/fixtures/$folder" -maxdepth 1 -type f ! -name '.*' -exec cp -n {} "$CORPUS/" \; ;;
  esac
done

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$FINDINGS"
nice -n 10 "$BUILD/fuzz/fuzz_$NAME" -max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=2048 \
  -timeout=10 -max_len=131072 -print_final_stats=1 -artifact_prefix="$FINDINGS/" "$@" "$CORPUS"
