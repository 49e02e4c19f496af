#!/usr/bin/env bash
# The Windows programs publish under wine to a real broker on loopback:
# Debian's mosquitto, started here with a plain and a TLS listener (its CA and
# server certificate made here with openssl), read back with mosquitto_sub.
# The logger and the window program each publish plainly and over TLS, with
# the simulated board reading 512; their messages are parsed as JSON (jq).
# Over TLS without --publish-ca the test's CA is not among the system's
# roots, so the connection is refused as a TLS failure and nothing arrives.
#
# Usage: check_windows_publishing.sh TOOLS_DIR LOGGER_DIR LOGGER_PREFIX PROGRAM_DIR WINDOW_PREFIX
#   LOGGER_DIR and PROGRAM_DIR hold pegelblick-logger.exe and pegelblick.exe
#   beside the simulated libusb0.dll; WINDOW_PREFIX has a display running
#   (tools/wine-display PREFIX start).
set -euo pipefail
tools=$1 logger_dir=$2 logger_prefix=$3 program_dir=$4 window_prefix=$5

work="$(mktemp -d /tmp/pegelblick-wine-mqtt-XXXXXX)"
children=()
finish() {
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
cd "$work"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Waits up to SECONDS for COMMAND to succeed.
wait_for() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.2
  done
}

# --- certificates and broker -----------------------------------------------
make_certificates() {
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem \
    -days 2 -subj "/CN=Pegelblick wine test CA" &&
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key \
      -out server.csr -subj /CN=localhost &&
    printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n' >server.ext &&
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -set_serial 1 -days 2 -extfile server.ext \
      -out server.pem
}
make_certificates >certificates.log 2>&1 || { cat certificates.log; exit 1; }

broker_up() {
  kill -0 "$broker" 2>/dev/null &&
    grep -q "listen socket on port $plain_port\." broker.log && grep -q "listen socket on port $tls_port\." broker.log
}
# Random ports until both are free (a port in use ends the broker at once).
for attempt in 1 2 3 4 5 6 7 8 9 10; do
  plain_port=$((20000 + RANDOM % 30000))
  tls_port=$((plain_port + 1))
  cat >broker.conf <<EOF
per_listener_settings false
allow_anonymous true
persistence false
log_dest stderr
log_type all
user $(id -un)
listener $plain_port 127.0.0.1
listener $tls_port 127.0.0.1
cafile $work/ca.pem
certfile $work/server.pem
keyfile $work/server.key
EOF
  mosquitto -c broker.conf 2>broker.log &
  broker=$!
  if wait_for 5 broker_up; then break; fi
  kill "$broker" 2>/dev/null || true
  wait "$broker" 2>/dev/null || true
  broker=
done
[ -n "$broker" ] || { echo "no broker could be started:"; tail -n 20 broker.log; exit 1; }
children+=("$broker")

stdbuf -oL mosquitto_sub -h 127.0.0.1 -p "$plain_port" -q 1 -t 'wine/#' -F '%j' >messages.jsonl 2>subscriber.log &
children+=($!)
wait_for 5 grep -q "New client connected" broker.log

echo "1 512" >board
board_file="Z:$work/board"

# Messages of TOPIC's subtopic SUB, one JSON line each: topic, payload, retain.
messages_of() {
  jq -c --arg topic "$1" 'select(.topic == $topic)' messages.jsonl
}
count_of() {
  messages_of "$1" | wc -l
}
has_three_readings() {
  [ "$(count_of "$1/reading")" -ge 3 ]
}
status_of() {
  messages_of "$1/status" | jq -r .payload | tr '\n' ' '
}
has_ended() {
  [ "$(status_of "$1")" != "online " ]
}

# --- one program publishing ---------------------------------------------------
# publish NAME TOPIC COMMAND...: runs COMMAND (a program under wine) until three
# readings of TOPIC arrived or 60 s passed, then kills it, as a crash would.
publish() {
  local name=$1 topic=$2
  shift 2
  SIM_BOARD_FILE="$board_file" "$@" >"$name.out" 2>"$name.err" &
  local program=$!
  children+=("$program")
  wait_for 60 has_three_readings "$topic" || fail "$name: fewer than 3 readings in 60 s"
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
}

# check NAME TOPIC HOST PORT: what the program published and told on standard error.
check() {
  local name=$1 topic=$2 host=$3 port=$4
  local reading
  reading="$(messages_of "$topic/reading" | head -n 1 | jq -c '.payload | fromjson')"
  [ -n "$reading" ] || { fail "$name: no reading"; return; }
  echo "$name: first reading $reading"
  jq -e '.state == "ok" and .raw == 512 and .volts == 1.802 and .count >= 1
         and .min <= .volts and .volts <= .max and (.time | test("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.]+[+-][0-9]{2}:[0-9]{2}$"))' \
    <<<"$reading" >/dev/null || fail "$name: the reading is not the board's ($reading)"
  [ "$(messages_of "$topic/volts" | head -n 1 | jq -r .payload)" = 1.802 ] || fail "$name: no volts message of 1.802"
  # The will comes once the broker sees the connection gone, which under
  # wine can be a moment after the killed program has exited.
  wait_for 30 has_ended "$topic" || true
  local status
  status="$(status_of "$topic")"
  [ "$status" = "online offline " ] || fail "$name: status messages \"$status\", not online, then the will's offline"
  grep -q "MQTT: connected to $host:$port" "$name.err" || fail "$name: no line on connecting: $(cat "$name.err")"
}

logger="$logger_dir/pegelblick-logger.exe"
window="$program_dir/pegelblick.exe"
ca="Z:$work/ca.pem"

publish logger wine/logger "$tools/wine-run" "$logger_prefix" "$logger" --publish-interval=0.2 \
  --publish="mqtt://127.0.0.1:$plain_port/wine/logger"
check logger wine/logger 127.0.0.1 "$plain_port"

publish logger-tls wine/logger-tls "$tools/wine-run" "$logger_prefix" "$logger" --publish-interval=0.2 \
  --publish="mqtts://localhost:$tls_port/wine/logger-tls" --publish-ca="$ca"
check logger-tls wine/logger-tls localhost "$tls_port"

publish window wine/window "$tools/wine-display" "$window_prefix" run "$window" --start --publish-interval=0.2 \
  --publish="mqtt://127.0.0.1:$plain_port/wine/window"
check window wine/window 127.0.0.1 "$plain_port"

publish window-tls wine/window-tls "$tools/wine-display" "$window_prefix" run "$window" --start \
  --publish-interval=0.2 --publish="mqtts://localhost:$tls_port/wine/window-tls" --publish-ca="$ca"
check window-tls wine/window-tls localhost "$tls_port"

# --- TLS without the CA: the system's roots do not vouch for the broker ---------
SIM_BOARD_FILE="$board_file" "$tools/wine-run" "$logger_prefix" "$logger" --publish-interval=0.2 \
  --publish="mqtts://localhost:$tls_port/wine/untrusted" >untrusted.out 2>untrusted.err &
untrusted=$!
children+=("$untrusted")
refused() { grep -q "MQTT: cannot connect to localhost:$tls_port (TLS" untrusted.err; }
wait_for 30 refused || fail "untrusted: no TLS refusal on standard error: $(cat untrusted.err)"
# Sampling goes on meanwhile: rows on standard output.
[ "$(grep -c ',512,' untrusted.out || true)" -ge 1 ] || fail "untrusted: no rows while refused"
kill "$untrusted" 2>/dev/null || true
wait "$untrusted" 2>/dev/null || true
[ "$(count_of wine/untrusted/reading)" -eq 0 ] || fail "untrusted: readings arrived"

if [ "$failures" -gt 0 ]; then
  echo "--- broker log (end)"
  tail -n 30 broker.log
  exit 1
fi
echo "the logger and the window published plainly and over TLS under wine"
