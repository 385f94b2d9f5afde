#!/usr/bin/env bash
# xvfb-run for the checks on a real X server, which starts a check only once its server answers.
# xvfb-run takes the server as ready when the server says so, yet on a loaded machine a server
# was seen that no client could reach, and the check then failed as if the program had. A server
# that does not answer within the bound is replaced by a new one, at most three times; the check
# itself runs once. Arguments: xvfb-run's options, then the check and its arguments.
#
# The server never resets. By default it resets whenever its last client leaves (a program that
# ended, every xdotool call), and a client that connects just then is dropped by the reset: the
# next program of a check then found no X server and its window never came.
set -u
options=()
server_args=""
while [ $# -gt 0 ]; do
  case "$1" in
    -s) server_args="$2"; shift 2 ;;
    -e|-f|-n|-p|-w) options+=("$1" "$2"); shift 2 ;;
    --) shift; break ;;
    -*) options+=("$1"); shift ;;
    *) break ;;
  esac
done
options+=(-s "${server_args:+$server_args }-noreset")
[ $# -gt 0 ] || { echo "usage: xvfb-run-ready.sh [xvfb-run options] CHECK [ARGUMENTS]" >&2; exit 2; }

marker=$(mktemp)
trap 'rm -f "$marker"' EXIT
for attempt in 1 2 3; do
  : >"$marker"
  # The probe answers through the marker, not an exit status, which the check may use too.
  xvfb-run "${options[@]}" bash -c '
    marker=$1; shift
    for _ in $(seq 100); do
      if xdotool getdisplaygeometry >/dev/null 2>&1; then exec "$@"; fi
      sleep 0.2
    done
    echo unreachable >"$marker"
    exit 1' xvfb-run-ready "$marker" "$@"
  status=$?
  [ -s "$marker" ] || exit "$status"
  echo "xvfb-run-ready: the X server ($attempt) did not answer within 20 s; starting another" >&2
done
exit 1
