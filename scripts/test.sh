#!/usr/bin/env bash
# Builds every test under AddressSanitizer and UndefinedBehaviorSanitizer and runs them with ctest.
# With --optimised first, builds them instead as a release would be built (RelWithDebInfo, no
# sanitizers) in build/test-optimised and runs them there: some lifetime faults only show with
# the optimiser's code and memory reuse.
# Extra arguments go to ctest (for example: scripts/test.sh -R Navigation).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages
if [ "${1:-}" = "--optimised" ]; then
  shift
  BUILD="${QM_TEST_OPTIMISED_BUILD_DIR:-$ROOT/build/test-optimised}"
  configure_and_build "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_SANITIZE=OFF -DQM_BUILD_TESTS=ON
else
  # Unoptimised: under the sanitizers that compiles in well under half the time of -O1, and the
  # tests don't need the speed.
  BUILD="${QM_TEST_BUILD_DIR:-$ROOT/build/test}"
  configure_and_build "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON -DQM_BUILD_TESTS=ON \
    -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g"
fi
cd "$BUILD"
# Many tests spend their time waiting on sockets and timers, so twice as many run as there are cores.
ctest --output-on-failure -j "$(( $(jobs) * 2 ))" "$@"
