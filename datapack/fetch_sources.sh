#!/usr/bin/env bash
# Fetches the data pack's public sources into a cache folder and keeps only the files the builder
# reads: the X-Plane-format navigation files and Natural Earth shapes from Debian's
# flightgear-data-base, and the U.S. Census state outlines from npm's us-atlas. The 1.3 GB
# package file is deleted once its few files are out; a second run with the files present does
# nothing.
#
# Usage: datapack/fetch_sources.sh [cache folder]   (default: build/local-data-cache)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CACHE="${1:-$ROOT/build/local-data-cache}"
mkdir -p "$CACHE"
CACHE="$(cd "$CACHE" && pwd)"

FG=usr/share/games/flightgear
FILES=(
  Airports/apt.dat.gz Airports/metar.dat.gz
  Navaids/nav.dat.gz Navaids/fix.dat.gz Navaids/awy.dat.gz
  Geodata/ne_10m_coastline.shp Geodata/ne_10m_lakes.shp
  Geodata/ne_10m_rivers_lake_centerlines.shp Geodata/ne_10m_urban_areas.shp
)
US_ATLAS_VERSION=3.0.1

have_all() {
  for f in "${FILES[@]}"; do [ -s "$CACHE/flightgear/$f" ] || return 1; done
}

if ! have_all; then
  echo "fetch: flightgear-data-base (1.3 GB, only a few files are kept)"
  work="$(mktemp -d "$CACHE/.fetch.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  # apt-get download writes into the current folder; the _apt user cannot write there as root.
  (cd "$work" && apt-get download -q flightgear-data-base 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
  deb="$(ls "$work"/flightgear-data-base_*.deb 2>/dev/null | head -1)"
  [ -n "$deb" ] || { echo "fetch: apt-get download flightgear-data-base failed" >&2; exit 1; }
  dpkg-deb -f "$deb" Version > "$work/version"
  members=()
  for f in "${FILES[@]}"; do members+=("./$FG/$f"); done
  dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work" "${members[@]}"
  rm -f "$deb"
  rm -rf "$CACHE/flightgear.new"
  mkdir -p "$CACHE/flightgear.new"
  mv "$work/$FG"/* "$CACHE/flightgear.new/"
  mv "$work/version" "$CACHE/flightgear.new/package-version"
  rm -rf "$CACHE/flightgear"
  mv "$CACHE/flightgear.new" "$CACHE/flightgear"
  rm -rf "$work"; trap - EXIT
fi

if [ ! -s "$CACHE/us-atlas/states-10m.json" ]; then
  echo "fetch: us-atlas $US_ATLAS_VERSION (state outlines)"
  command -v npm >/dev/null || { echo "fetch: npm is needed for us-atlas (apt-get install npm, or Node.js's own)" >&2; exit 1; }
  work="$(mktemp -d "$CACHE/.fetch.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack --silent "us-atlas@$US_ATLAS_VERSION" >/dev/null)
  tar -xzf "$work"/us-atlas-*.tgz -C "$work" package/states-10m.json package/LICENSE.md package/README.md 2>/dev/null \
    || tar -xzf "$work"/us-atlas-*.tgz -C "$work" package/states-10m.json
  rm -rf "$CACHE/us-atlas"
  mkdir -p "$CACHE/us-atlas"
  mv "$work"/package/* "$CACHE/us-atlas/"
  echo "$US_ATLAS_VERSION" > "$CACHE/us-atlas/package-version"
  rm -rf "$work"; trap - EXIT
fi

echo "fetch: sources in $CACHE"
