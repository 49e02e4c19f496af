#!/usr/bin/env bash
# Checks the logger's systemd unit as installed, without starting it (the
# test machines run no systemd): systemd-analyze verifies it against the
# staged install, where the program it starts must be, and rates its
# sandbox; the unit, its settings file and the udev rule must agree on the
# recording's folder and the board's group.
# Usage: check_unit.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
# The exposure systemd-analyze gives the unit (0 safest, 10 unsafe; up to
# 4.9 is "OK"). Raise it only with a reason the unit's comments give.
max_exposure=0.6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The logger's files as the package installs them, beside the system's own
# units, which the unit's dependencies are looked up among.
root="$work/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr --component logger >/dev/null
unit_file=$(find "$root" -name pegelblick-logger.service)
[ -n "$unit_file" ] || { echo "FAIL: the unit is not installed"; exit 1; }
unit_dir=$(dirname "$unit_file")
cp -rn /lib/systemd/system/. "$unit_dir/"
settings="$root/etc/default/pegelblick-logger"
[ -f "$settings" ] || fail "the settings file is not installed"

echo "== systemd-analyze verify"
verify_status=0
verify=$(systemd-analyze verify --man=no --root="$root" "$unit_file" 2>&1) || verify_status=$?
echo "${verify:-(no remarks)}"
[ "$verify_status" -eq 0 ] || fail "systemd-analyze verify exits with status $verify_status"
# Remarks on the system's own units are not ours; every one on this unit counts.
! grep -q pegelblick-logger <<<"$verify" || fail "systemd-analyze verify has remarks on the unit"

echo "== specifiers and settings"
# Bare % in a unit is a specifier that systemd fills in (%Y is the unit's
# folder, %m the machine id): the recording's date fields must be written %%.
settings_lines=$(grep -vE '^[[:space:]]*(#|;|$)' "$unit_file")
! sed 's/%%//g' <<<"$settings_lines" | grep -n % || fail "the unit has a bare % (a specifier)"
value() { sed -n "s/^$1=//p" <<<"$settings_lines"; }
default=$(value Environment | sed 's/%%/%/g')
echo "the unit's default: $default"
[[ $default == PEGELBLICK_LOGGER_OPTS=* ]] || fail "the unit gives the logger's switches no default"
from_settings=$(unset PEGELBLICK_LOGGER_OPTS; . "$settings"; echo "PEGELBLICK_LOGGER_OPTS=${PEGELBLICK_LOGGER_OPTS-(unset)}")
echo "the settings file's: $from_settings"
[ "$default" = "$from_settings" ] || fail "the settings file does not show the unit's default"
[[ $(value ExecStart) == *' $PEGELBLICK_LOGGER_OPTS'* ]] ||
  fail "ExecStart does not pass the switches word by word (\$PEGELBLICK_LOGGER_OPTS)"
[ "$(value EnvironmentFile)" = -/etc/default/pegelblick-logger ] || fail "the unit does not read the settings file"
# The default recording goes into the folder systemd makes for the service.
state_dir=/var/lib/$(value StateDirectory)
[[ $default == "PEGELBLICK_LOGGER_OPTS=--record=$state_dir/"* ]] ||
  fail "the default recording is not in the state folder $state_dir"
# The service reaches the board through the group the udev rule gives it.
rule_group=$(grep -o 'GROUP="[^"]*"' "$root"/usr/lib/udev/rules.d/60-pegelblick-logger.rules | cut -d'"' -f2)
[ -n "$rule_group" ] && [ "$(value SupplementaryGroups)" = "$rule_group" ] ||
  fail "the unit's group '$(value SupplementaryGroups)' is not the udev rule's '$rule_group'"

echo "== systemd-analyze security"
security=$(systemd-analyze security --offline=yes --root="$root" "$unit_file" 2>&1) || fail "systemd-analyze security fails"
grep -E '✗|Overall' <<<"$security" || true
exposure=$(sed -n 's/.*Overall exposure level for pegelblick-logger.service: \([0-9.]*\) .*/\1/p' <<<"$security")
[ -n "$exposure" ] || fail "no exposure figure in: $security"
echo "exposure: ${exposure:-?} (at most $max_exposure)"
awk -v e="${exposure:-99}" -v m="$max_exposure" 'BEGIN { exit !(e <= m) }' ||
  fail "the unit's exposure ${exposure:-?} is above $max_exposure"

[ "$failures" -eq 0 ] && echo "all checks passed"
exit "$failures"
