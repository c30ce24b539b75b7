#!/usr/bin/env bash
# Renders every screen and state offscreen with fixture data into build/gallery/<screen>__<state>.png
# and writes build/gallery/index.html to look at them side by side. Built with the test settings.
# An optional argument renders only the screens whose name contains it (no index page then).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages
BUILD="${QM_TEST_BUILD_DIR:-$ROOT/build/test}"
OUT="$ROOT/build/gallery"
configure_and_build "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON -DQM_BUILD_TESTS=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g"
mkdir -p "$OUT"
QT_QPA_PLATFORM=offscreen \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$BUILD/tests/qm_gallery" "$OUT" "$@"
echo "Gallery: $OUT/index.html"
