#!/bin/sh
# xvfb-test.sh COMMAND [ARGS...] - runs COMMAND on an X server of its own.
#
# Xvfb picks a free display itself and writes its number to -displayfd once
# it accepts connections, so runs side by side never race for a display
# (xvfb-run -a probes the lock files and can start its client on a display
# another run just took). A server starting beside another one can still
# lose its socket to the other's probe; a client that then cannot connect is
# run again, on a new server, at most three times.
set -u
dir=$(mktemp -d) || exit 1
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT

inicia() {
  : >"$dir/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -nolisten unix 3>"$dir/display" 2>"$dir/log" &
  pid=$!
  n=0
  until grep -q '^[0-9][0-9]*$' "$dir/display" 2>/dev/null; do
    if ! kill -0 $pid 2>/dev/null || [ $n -ge 300 ]; then
      echo "xvfb-test: the X server did not start:" >&2
      cat "$dir/log" >&2
      exit 1
    fi
    n=$((n + 1))
    sleep 0.1
  done
}

tentativa=1
while :; do
  inicia
  DISPLAY=:$(cat "$dir/display") "$@" 2>"$dir/err"
  rc=$?
  cat "$dir/err" >&2
  if [ $rc -eq 0 ] || [ $tentativa -ge 3 ] || ! grep -q 'could not connect to display' "$dir/err"; then
    exit $rc
  fi
  echo "xvfb-test: no connection to the X server, trying again on a new one" >&2
  kill $pid 2>/dev/null; wait $pid 2>/dev/null; pid=
  tentativa=$((tentativa + 1))
done
