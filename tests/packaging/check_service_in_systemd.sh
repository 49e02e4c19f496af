#!/usr/bin/env bash
# The logger's package and service in a real systemd: a Debian 12 booted in
# a container (systemd-nspawn), the package installed there with apt, the
# board emulated by umockdev below the real libusb 0.1 (a unit drop-in puts
# emulated_board_service in front of the logger), and the service started,
# watched, restarted, stopped and purged the way an administrator would.
# The container and everything it started are gone at the end, passed or
# failed.
# Usage: check_service_in_systemd.sh BUILD_DIR EMULATED_BOARD_SERVICE
set -euo pipefail
build=$(cd "$1" && pwd)
emulated_board_service=$2
tools=$(cd "$(dirname "$0")/../../tools" && pwd)
unit=pegelblick-logger
state=/var/lib/private/pegelblick
control=/run/pegelblick-board  # what the emulated board does (emulated_board_service)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
started=$SECONDS
[ "$(id -u)" -eq 0 ] || { echo "FAIL: systemd-nspawn needs root"; exit 1; }
phase() { echo "== $* ($((SECONDS - started)) s)"; }

work=$(mktemp -d "${TMPDIR:-/var/tmp}/pegelblick-service-XXXXXX")
name=pegelblick-$(basename "$work" | cut -d- -f3)
cgroups=("/sys/fs/cgroup/unified/$name" "/sys/fs/cgroup/systemd/$name")
nspawn=""
pid1=""
# Ends the container with an orderly power-off (SIGTERM to nspawn), then by
# force if it does not go; removes its cgroups and the copied root.
cleanup() {
  local status=$?
  if [ -n "$pid1" ] && [ "$status" -ne 0 ]; then
    echo "== the service's journal, last lines"
    inside journalctl -q -o short-monotonic -u "$unit" | tail -n 40 || true
  fi
  if [ -n "$nspawn" ] && kill -0 "$nspawn" 2>/dev/null; then
    kill -TERM "$nspawn" 2>/dev/null || true
    for _ in $(seq 300); do kill -0 "$nspawn" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$nspawn" 2>/dev/null || true
  fi
  [ -z "$nspawn" ] || wait "$nspawn" 2>/dev/null || true
  for cgroup in "${cgroups[@]}"; do
    [ -d "$cgroup" ] || continue
    # Whatever is left in them (nothing after a clean power-off) goes first.
    while read -r pid; do kill -KILL "$pid" 2>/dev/null || true; done < <(cat $(find "$cgroup" -name cgroup.procs) 2>/dev/null)
    find "$cgroup" -depth -type d -exec rmdir {} + 2>/dev/null || true
  done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND"' ERR

phase "the logger's package"
(cd "$work" && cpack -G DEB -B "$work/pkg" --config "$build/CPackConfig.cmake" -D CPACK_COMPONENTS_ALL=logger >/dev/null)
deb=$(ls "$work"/pkg/pegelblick-logger_*.deb)

phase "the container's root (debootstrap once, then a copy)"
cache=$("$tools/make-container-root")
root="$work/root"
cp -a "$cache" "$root"
# What the package needs, worked out and downloaded by the host's apt against
# the container's dpkg state (the container has no network), served to the
# container's apt from a folder. umockdev brings the emulation's preload
# library and libumockdev0.
repo="$root/root/repo"
mkdir -p "$repo/partial"
apt-get install -q -q --download-only -y -o Dir::State::status="$root/var/lib/dpkg/status" \
  -o Dir::Cache::archives="$repo" -o Debug::NoLocking=1 -o APT::Sandbox::User=root "$deb" libusb-0.1-4 umockdev >/dev/null
(cd "$repo" && dpkg-scanpackages --multiversion . 2>/dev/null >Packages)
rm -rf "$repo/partial"
cp "$deb" "$root/root/"
echo "deb [trusted=yes] file:/root/repo ./" >"$root/etc/apt/sources.list"
install -m 755 "$emulated_board_service" "$root/usr/local/bin/emulated_board_service"
# A journal that starts empty at every boot, and no console to write to.
mkdir -p "$root/etc/systemd/journald.conf.d"
printf '[Journal]\nStorage=volatile\n' >"$root/etc/systemd/journald.conf.d/volatile.conf"

phase "boot"
for cgroup in "${cgroups[@]}"; do mkdir "$cgroup"; done
# See docs in ../shared: no D-Bus or machined on the host (--register=no
# --keep-unit); the unified hierarchy and bpf() so that device and IP rules
# are enforced inside; a private network so PrivateNetwork= gets a loopback.
(
  for cgroup in "${cgroups[@]}"; do echo $BASHPID >"$cgroup/cgroup.procs"; done
  exec env SYSTEMD_NSPAWN_UNIFIED_HIERARCHY=1 systemd-nspawn --quiet --boot --register=no --keep-unit \
    --system-call-filter=bpf --private-network --console=read-only -D "$root" -M "$name"
) >"$work/nspawn.log" 2>&1 &
nspawn=$!
# The container's PID 1 is the descendant of nspawn named systemd.
for _ in $(seq 300); do
  for child in $(ps -o pid= --ppid "$nspawn" 2>/dev/null); do
    for grandchild in $child $(ps -o pid= --ppid "$child" 2>/dev/null); do
      [ "$(cat /proc/"$grandchild"/comm 2>/dev/null)" = systemd ] && pid1=$grandchild
    done
  done
  [ -n "$pid1" ] && break
  sleep 0.1
done
[ -n "$pid1" ] || { cat "$work/nspawn.log"; echo "FAIL: the container did not boot"; exit 1; }
inside() { nsenter -t "$pid1" -a env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
# Polls a condition (a command) for up to $1 seconds.
within() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}
booted() { [[ $(inside systemctl is-system-running 2>/dev/null) =~ ^(running|degraded)$ ]]; }
within 60 booted || fail "the container's systemd is not running: $(inside systemctl is-system-running 2>&1)"
property() { inside systemctl show -P "$1" "$unit"; }
journal() { inside journalctl -q -o cat -u "$unit"; }
today() { inside date +%Y-%m-%d; }
recording() { inside cat "$state/$(today).csv" 2>/dev/null; }
rows() { recording | grep -vc '^time,' || true; }
rows_grow() {
  local before
  before=$(rows)
  within 10 eval '[ "$(rows)" -gt '"$before"' ]'
}
board() { echo "$*" | inside tee "$control" >/dev/null; }

phase "install"
inside apt-get -q -q update >/dev/null
# The emulation's libraries first (the test's, not the package's).
inside apt-get -q -q install -y umockdev >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
inside apt-get -q -q install -y "/root/$(basename "$deb")" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
[ "$(inside systemctl is-enabled $unit)" = disabled ] || fail "installing enabled the service"
[ "$(inside systemctl is-active $unit)" = inactive ] || fail "installing started the service"
# The unit as installed: its type and restart pace (the watchdog's interval
# shows once it runs).
[ "$(property Type)" = notify ] || fail "Type is $(property Type)"
[ "$(property RestartUSec)" = 30s ] || fail "RestartSec is $(property RestartUSec)"
[ "$(property StartLimitIntervalUSec)" = 0 ] || fail "the start limit is $(property StartLimitIntervalUSec)"
[ "$(property TimeoutStartUSec)" = 1min ] || fail "TimeoutStartSec is $(property TimeoutStartUSec)"
[ "$(property TimeoutStartFailureMode)" = abort ] || fail "a start time-out ends it with $(property TimeoutStartFailureMode)"

phase "enable --now, the unit as installed, no board"
# The kernel has no USB: the logger finds no board, and its ticks go on. With
# the unit's own sandbox the notification must get through, else the start
# would wait for READY=1 until its time-out.
inside timeout 60 systemctl enable --now $unit || fail "systemctl enable --now fails"
[ "$(inside systemctl is-active $unit)" = active ] || fail "not active after enable --now"
[ "$(inside systemctl is-enabled $unit)" = enabled ] || fail "not enabled"
[ "$(property WatchdogUSec)" = 1min ] || fail "WatchdogSec is $(property WatchdogUSec)"
journal | grep -qx 'Olimexino-Board nicht gefunden !' || fail "the journal lacks the board's line: $(journal)"
[ "$(property StatusText)" = "Olimexino-Board nicht gefunden ! | rows: /var/lib/pegelblick/$(today).csv" ] ||
  fail "status: $(property StatusText)"
rows_grow || fail "no rows in $state"

phase "the board emulated under the service"
# The drop-in runs the logger under emulated_board_service, which execs it:
# the logger stays the main process that systemd watches. umockdev talks to
# its ioctl handler over a Unix socket (allowed by the unit already) and
# redirects /dev/bus/usb into its testbed in the private /tmp, so the
# device policy needs no change. A short watchdog and restart pace keep the
# test short; the mechanism is the unit's own.
inside mkdir -p /etc/systemd/system/$unit.service.d
inside tee /etc/systemd/system/$unit.service.d/emulated-board.conf >/dev/null <<EOF
[Service]
ExecStart=
ExecStart=/usr/local/bin/emulated_board_service $control /usr/bin/pegelblick-logger \$PEGELBLICK_LOGGER_OPTS
WatchdogSec=4s
RestartSec=2s
EOF
inside systemctl daemon-reload
# A board whose first read hangs: the first tick never ends, so the service
# must not become active.
board hangs
inside systemctl restart --no-block $unit
sleep 3
[ "$(property ActiveState)" = activating ] || fail "active before its first tick was done: $(property ActiveState)"
board plugged 512
inside systemctl kill -s KILL $unit || true
within 20 eval '[ "$(inside systemctl is-active '$unit')" = active ]' || fail "not active with the board: $(property ActiveState)"
within 5 eval 'journal | grep -qx "Olimexino-Board gefunden !"' || fail "the journal lacks 'Olimexino-Board gefunden !'"
[ "$(property StatusText)" = "Olimexino-Board gefunden ! | rows: /var/lib/pegelblick/$(today).csv" ] ||
  fail "status: $(property StatusText)"
rows_grow || fail "no rows from the board"
recording | grep -q ',512,1.802,ok$' || fail "no row of the board's value: $(recording | tail -3)"
[ "$(property NRestarts)" -ge 1 ] || fail "not restarted after it was killed"

phase "the board unplugged and back"
board unplugged
within 10 eval '[ "$(property StatusText)" = "Olimexino-Board nicht gefunden ! | rows: /var/lib/pegelblick/$(today).csv" ]' ||
  fail "status without the board: $(property StatusText)"
within 5 eval 'recording | tail -1 | grep -q ",,,no-board$"' || fail "no no-board row"
board plugged 1023
within 10 eval 'recording | tail -1 | grep -q ",1023,3.600,ok$"' || fail "no row after replugging"

phase "HUP reopens the file"
main_pid=$(property MainPID)
inside mv "$state/$(today).csv" "$state/moved.csv"
inside systemctl kill -s HUP $unit
within 10 eval 'recording | head -1 | grep -qx "time,raw,volts,state"' || fail "no new file with its header after HUP"
rows_grow || fail "no rows after HUP"
[ "$(property MainPID)" = "$main_pid" ] || fail "HUP restarted the logger"

phase "a hung board call: the watchdog restarts the logger"
restarts=$(property NRestarts)
board hangs
# Plugged again while the killed logger waits for its restart, so that the
# next one finds a board that answers (a logger that hangs in its first
# tick is never ready, and the watchdog only runs once it is).
within 30 eval '[ "$(property Result)" = watchdog ]' || fail "the watchdog did not end the hung logger"
board plugged 512
within 10 eval '[ "$(property NRestarts)" -gt '"$restarts"' ]' || fail "not restarted after the watchdog"
journal | grep -q 'Watchdog timeout' || fail "the journal lacks the watchdog's time-out"
within 30 eval '[ "$(inside systemctl is-active '$unit')" = active ]' || fail "not active again after the hang"
rows_grow || fail "no rows after the hang"

phase "a bad setting fails the start"
inside cp /etc/default/$unit /root/settings
for setting in "--no-such-switch:255" "--record=/etc/pegelblick.csv:2"; do
  options=${setting%:*} status=${setting##*:}
  echo "PEGELBLICK_LOGGER_OPTS=\"$options\"" | inside tee /etc/default/$unit >/dev/null
  if inside timeout 60 systemctl restart $unit 2>/dev/null; then fail "$options: systemctl restart succeeds"; fi
  restarts=$(property NRestarts)
  sleep 3 # longer than RestartSec: no restart may follow
  [ "$(property ActiveState)" = failed ] || fail "$options: the service is $(property ActiveState)"
  [ "$(property ExecMainStatus)" = "$status" ] || fail "$options: exit status $(property ExecMainStatus)"
  [ "$(property NRestarts)" = "$restarts" ] || fail "$options: restarted"
done
inside cp /root/settings /etc/default/$unit
inside systemctl reset-failed $unit
inside timeout 60 systemctl start $unit || fail "no start with the settings back"

phase "a full state folder loses no row once space is freed"
inside systemctl stop $unit
inside mount -t tmpfs -o size=1m,mode=0700 pegelblick-full "$state"
inside timeout 60 systemctl start $unit || fail "no start on the small folder"
main_pid=$(property MainPID)
rows_grow || fail "no rows on the small folder"
inside sh -c "cat /dev/zero >$state/filler" 2>/dev/null || true
# tmpfs gives a file whole pages: the rows fail once the file's last page is
# full, within about ten seconds.
within 30 eval 'journal | grep -q "No space left on device"' || fail "the rows never met the full folder"
sleep 2 # about 20 more ticks that cannot be written
[ "$(property StatusText)" = "Olimexino-Board gefunden ! | rows (waiting): /var/lib/pegelblick/$(today).csv" ] ||
  fail "status while the rows wait: $(property StatusText)"
[ "$(property MainPID)" = "$main_pid" ] || fail "the logger ended on a full folder"
inside rm "$state/filler"
sleep 2
[ "$(property MainPID)" = "$main_pid" ] || fail "the logger ended on a full folder"
[ "$(property ActiveState)" = active ] || fail "not active after the folder was full"
inside systemctl stop $unit
# Ticks come every 100 ms: a gap of a second or more is a lost row.
gaps=$(recording | awk -F, 'NR > 1 { split($1, t, /[T:+]/); s = t[2] * 3600 + t[3] * 60 + t[4];
         if (NR > 2 && s - last >= 1) print "gap of " s - last " s before " $1; last = s }')
[ -z "$gaps" ] || fail "rows lost while the folder was full: $gaps"
inside umount "$state"

phase "stop and purge"
inside systemctl start $unit
inside systemctl stop $unit
[ "$(property ActiveState)" = inactive ] || fail "not inactive after stop: $(property ActiveState)"
[ "$(property Result)" = success ] || fail "stop ended with $(property Result)"
inside rm -r /etc/systemd/system/$unit.service.d
inside apt-get -q -q purge -y pegelblick-logger >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "purge fails"; }
[ "$(inside systemctl is-enabled $unit 2>&1)" != enabled ] || fail "still enabled after purge"
! inside test -e /etc/default/$unit || fail "the settings stay after purge"
inside test -s "$state/moved.csv" || fail "purging removed the recordings"

phase "done"
[ "$failures" -eq 0 ] && echo "all checks passed"
exit "$failures"
