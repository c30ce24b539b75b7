#!/usr/bin/env bash
# Fetches the public sources (once, into build/local-data-cache), builds quillmarsh-datapack
# optimised and runs it: the data host's files land in build/local-data. Extra arguments go to
# the builder (for example: scripts/datapack.sh --out /tmp/pack).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages
"$ROOT/datapack/fetch_sources.sh" "$ROOT/build/local-data-cache"
BUILD="${QM_DATAPACK_BUILD_DIR:-$ROOT/build/datapack}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j "$(jobs)" --target quillmarsh-datapack
cd "$ROOT"
exec "$BUILD/datapack/quillmarsh-datapack" --sources "$ROOT/build/local-data-cache" --out "$ROOT/build/local-data" "$@"
