#!/usr/bin/env bash
# Builds and starts the local flavour: the application, the local services that stand in for
# every hosted service, and the receiver simulator flying KPAO-KLVK-KPAO, with the data pack
# built once. Without a display it all runs under a virtual one, with a screenshot every 10 s in
# build/local/screens. Stops the services and the simulator when the app exits or on Ctrl-C.
#   scripts/run.sh               the local flavour
#   scripts/run.sh --production  the application as released, against the hosted services
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

no_display() { [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; }

if [ "${1:-}" = "--production" ]; then
  shift
  install_missing_packages
  configure_and_build "$ROOT/build/app" -DCMAKE_BUILD_TYPE=Release
  if no_display; then
    echo "No display found. Run it under a virtual display:"
    echo "  xvfb-run -a $ROOT/build/app/quillmarsh        (apt-get install xvfb)"
    echo "or without any window at all:"
    echo "  QT_QPA_PLATFORM=offscreen $ROOT/build/app/quillmarsh"
    exit 1
  fi
  exec "$ROOT/build/app/quillmarsh" "$@"
fi

LOCAL="$ROOT/build/local"
LOGS="$LOCAL/logs"
SCREENS="$LOCAL/screens"
PACK="$ROOT/build/local-data"
if no_display; then
  install_missing_packages "${VIRTUAL_DISPLAY_PACKAGES[@]}"
else
  install_missing_packages
fi
configure_and_build "$LOCAL" -DCMAKE_BUILD_TYPE=Release -DQM_LOCAL_SERVICES=ON

# The data pack: built the first time (a few minutes), then only when its sources change.
"$ROOT/datapack/fetch_sources.sh" "$ROOT/build/local-data-cache"
if [ ! -f "$PACK/pack.json" ]; then
  echo "Building the data pack (first run only)..."
fi
pack_start=$SECONDS
"$LOCAL/datapack/quillmarsh-datapack" --sources "$ROOT/build/local-data-cache" --out "$PACK"
echo "Data pack ready in $(( SECONDS - pack_start )) s."

mkdir -p "$LOGS" "$SCREENS"
pids=()
stop_all() {
  trap - EXIT INT TERM
  # Each job with its children (the screenshot loop's sleep).
  for pid in "${pids[@]}"; do
    kill $(pgrep -P "$pid" 2>/dev/null) "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
}
trap stop_all EXIT
trap 'exit 130' INT TERM

"$LOCAL/services/quillmarsh-services" --data-dir "$LOCAL/services-data" --pack-dir "$PACK" --tiles-dir "$PACK/base-tiles" \
  >"$LOGS/services.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  grep -q "quillmarsh-services ready" "$LOGS/services.log" 2>/dev/null && break
  if ! kill -0 "${pids[0]}" 2>/dev/null; then
    echo "The local services did not start:"; cat "$LOGS/services.log"; exit 1
  fi
  sleep 0.1
done
"$LOCAL/receiver/quillmarsh-receiver" --pack-dir "$PACK" >"$LOGS/receiver.log" 2>&1 &
pids+=($!)
# Each code the services "e-mail" is shown here as it is sent.
tail -n 0 -F "$LOGS/services.log" 2>/dev/null | grep --line-buffered "^Code for" &
pids+=($!)

if no_display; then
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1280x860x24 -nolisten tcp >"$LOGS/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  echo "No display found: running under the virtual display $DISPLAY; a screenshot every 10 s goes to $SCREENS."
  (
    while sleep 10; do
      xwd -root -silent 2>/dev/null | xwdtopnm 2>/dev/null | pnmtopng >"$SCREENS/.next.png" 2>/dev/null \
        && mv "$SCREENS/.next.png" "$SCREENS/screen_$(date +%Y%m%d_%H%M%S).png"
    done
  ) &
  pids+=($!)
fi

cat <<EOF

Quillmarsh, local flavour: every service runs on this machine (logs in $LOGS).
  1. Sign in with any e-mail address; the code is "e-mailed" here, as a line "Code for ...".
  2. Install the data when the map offers it: the aviation database and the VFR chart. The
     chart shows on the map once installed.
  3. The simulated receiver is on: the map shows its aircraft flying KPAO - KLVK - KPAO, with
     traffic around it.
Demonstration data, not for navigation. Close the window (or Ctrl-C) to stop everything.

EOF

# The app keeps its files apart from an installed production copy's.
export XDG_DATA_HOME="$LOCAL/home/data" XDG_CONFIG_HOME="$LOCAL/home/config" XDG_CACHE_HOME="$LOCAL/home/cache"
"$LOCAL/quillmarsh" "$@" >"$LOGS/app.log" 2>&1 &
app=$!
pids+=($app)
wait "$app" || true
