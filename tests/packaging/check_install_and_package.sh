#!/usr/bin/env bash
# Installs the built programs into a staging folder and builds the two Debian
# packages, the window's and the logger's, then checks the files, their
# places, the desktop entry, the AppStream metainfo, the man pages, the udev
# rule, the packages' control fields and maintainer scripts and what lintian
# says about them. The logger's systemd unit is checked in check_unit.sh.
# Touches no system folder.
# Usage: check_install_and_package.sh BUILD_DIR APP_ID VERSION
#   APP_ID: the reverse-DNS id that names the metainfo and the desktop entry
set -euo pipefail
build=$(cd "$1" && pwd)
app_id=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

sizes=(16 24 32 48 64 72 96 128 256)
# The window program's optional parts, loaded on first use from its private library folder.
modules=(mqtt-publisher.so xlsx-export.so)
module_dir="usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/pegelblick"
window_files=(
  usr/bin/pegelblick
  "usr/share/applications/$app_id.desktop"
  "usr/share/metainfo/$app_id.metainfo.xml"
  usr/share/man/man1/pegelblick.1.gz
  usr/share/doc/pegelblick/copyright
  usr/share/doc/pegelblick/changelog.gz
  usr/share/icons/hicolor/scalable/apps/pegelblick.svg
  usr/lib/udev/rules.d/60-pegelblick.rules
)
for s in "${sizes[@]}"; do window_files+=("usr/share/icons/hicolor/${s}x${s}/apps/pegelblick.png"); done
for m in "${modules[@]}"; do window_files+=("$module_dir/$m"); done
logger_files=(
  usr/bin/pegelblick-logger
  lib/systemd/system/pegelblick-logger.service
  etc/default/pegelblick-logger
  usr/share/man/man1/pegelblick-logger.1.gz
  usr/share/doc/pegelblick-logger/copyright
  usr/share/doc/pegelblick-logger/changelog.gz
  usr/lib/udev/rules.d/60-pegelblick-logger.rules
)
expected_files=("${window_files[@]}" "${logger_files[@]}")

# PNG width and height from the IHDR chunk (big-endian at bytes 16..23).
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }

echo "== install into a staging folder"
stage="$work/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
for f in "${expected_files[@]}"; do [ -f "$stage/$f" ] || fail "not installed: /$f"; done
for program in pegelblick pegelblick-logger; do [ -x "$stage/usr/bin/$program" ] || fail "$program not executable"; done
for s in "${sizes[@]}"; do
  png="$stage/usr/share/icons/hicolor/${s}x${s}/apps/pegelblick.png"
  [ -f "$png" ] && [ "$(png_size "$png")" = "${s}x${s}" ] || fail "icon ${s}x${s} has size $(png_size "$png" 2>/dev/null)"
done
unexpected=$(cd "$stage" && find . -type f | sed 's|^\./||' | sort | comm -13 <(printf '%s\n' "${expected_files[@]}" | sort) -)
[ -z "$unexpected" ] || fail "unexpected files installed: $unexpected"

echo "== the window program's modules"
# A start links none of the libraries of publishing and the spreadsheet
# export; their modules link them, and the installed program finds them.
needed() { objdump -p "$1" | awk '$1 == "NEEDED" {print $2}'; }
optional_libraries='libmosquitto|libssl|libcrypto|libxlsxwriter|libminizip'
! needed "$stage/usr/bin/pegelblick" | grep -qE "^($optional_libraries)" ||
  fail "pegelblick links what its modules are for: $(needed "$stage/usr/bin/pegelblick" | tr '\n' ' ')"
needed "$stage/$module_dir/mqtt-publisher.so" | grep -q '^libmosquitto' || fail "mqtt-publisher.so does not link libmosquitto"
needed "$stage/$module_dir/xlsx-export.so" | grep -q '^libxlsxwriter' || fail "xlsx-export.so does not link libxlsxwriter"
# Publishing from the installed program (a broker that is not there): it
# reports the connection, which only the loaded module does.
broker_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$(dirname "$0")/../../tools/with-xvfb" timeout 5 "$stage/usr/bin/pegelblick" \
  "--publish=mqtt://127.0.0.1:$broker_port/lab/bench" >"$work/publishing.out" 2>&1 || true
grep -q "MQTT: cannot connect to 127.0.0.1:$broker_port" "$work/publishing.out" ||
  fail "the installed program does not publish through its module: $(cat "$work/publishing.out")"

echo "== desktop entry and AppStream metainfo (id $app_id)"
[[ $app_id =~ ^[a-z][a-z0-9_]*(\.[a-z][a-z0-9_]*){2,}$ ]] || fail "id is not a reverse-DNS name: '$app_id'"
desktop="$stage/usr/share/applications/$app_id.desktop"
metainfo="$stage/usr/share/metainfo/$app_id.metainfo.xml"
tag() { sed -n "s|.*<$1>\(.*\)</$1>.*|\1|p" "$metainfo"; }
[ "$(tag id)" = "$app_id" ] || fail "metainfo id '$(tag id)' differs from its file name"
[ "$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")" = "$app_id.desktop" ] ||
  fail "metainfo does not launch $app_id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"
grep -qF '<modalias>usb:v16D0p0753d*</modalias>' "$metainfo" || fail "metainfo does not name the board's modalias"
# Everything appstreamcli finds, pedantic hints included, counts.
validation=$(appstreamcli validate --no-net --pedantic --no-color "$metainfo" 2>&1) || fail "appstreamcli rejects the metainfo"
echo "$validation"
! grep -qE '^[EWIP]: ' <<<"$validation" || fail "appstreamcli has remarks on the metainfo"
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
grep -qx 'Exec=pegelblick' "$desktop" || fail "desktop entry does not start the installed program"
grep -qx 'Icon=pegelblick' "$desktop" || fail "desktop entry does not name the installed icon"

echo "== man pages"
# Renders a man page with warnings on; prints the text.
render_man() {
  gzip -t "$1" || fail "$(basename "$1") is not gzip-compressed"
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$1" 2>"$work/man-warnings"
  [ ! -s "$work/man-warnings" ] || fail "$(basename "$1") renders with warnings: $(cat "$work/man-warnings")"
}
rendered=$(render_man "$stage/usr/share/man/man1/pegelblick.1.gz")
for topic in NAME SYNOPSIS --help --verbose 16d0:0753 'tbStatus' 'Connection error!' 60-pegelblick.rules uaccess plugdev \
  GDK_GL LD_LIBRARY_PATH 'EXIT STATUS' 'context menu' 'Ctrl+W, Ctrl+Q' 'Ctrl+C' 'Shift+F10' \
  '--view' 'Ctrl+H' 'Exportieren'; do
  grep -qF -- "$topic" <<<"$rendered" || fail "pegelblick(1) does not mention $topic"
done
rendered=$(render_man "$stage/usr/share/man/man1/pegelblick-logger.1.gz")
for topic in NAME SYNOPSIS --record %Y --help --version SIGTERM SIGHUP 'Olimexino-Board nicht gefunden !' \
  'systemctl enable --now pegelblick-logger' 'journalctl -u pegelblick-logger' /etc/default/pegelblick-logger \
  PEGELBLICK_LOGGER_OPTS /var/lib/pegelblick 60-pegelblick-logger.rules plugdev 'EXIT STATUS' \
  'systemctl kill -s HUP pegelblick-logger' copytruncate postrotate --quantity --calibration --quantity-file \
  --alarm-above --alarm-command PEGELBLICK_ALARM; do
  grep -qF -- "$topic" <<<"$rendered" || fail "pegelblick-logger(1) does not mention $topic"
done

echo "== udev rule"
# Each package brings the rule under its own name, since no two packages
# may own one file: the same rule, so that both together change nothing.
rule="$stage/usr/lib/udev/rules.d/60-pegelblick.rules"
cmp "$rule" "$stage/usr/lib/udev/rules.d/60-pegelblick-logger.rules" || fail "the two packages' udev rules differ"
number=$(basename "$rule" | cut -d- -f1)
[ "$number" -lt 73 ] || fail "rule sorts after the seat rules that apply uaccess"
if udevadm verify --help >/dev/null 2>&1; then
  udevadm verify "$rule" || fail "udevadm verify rejects the rule"
fi
rules=$(grep -v '^[[:space:]]*#' "$rule" | grep -v '^[[:space:]]*$' || true)
[ "$(printf '%s\n' "$rules" | grep -c .)" -eq 1 ] || fail "expected exactly one rule line"
# Every comma-separated item must be KEY op "value".
item_re='^[[:space:]]*[A-Z_]+(\{[A-Za-z_]+\})?(==|!=|=|\+=|-=|:=)"[^"]*"[[:space:]]*$'
IFS=',' read -ra items <<<"$rules"
for item in "${items[@]}"; do [[ $item =~ $item_re ]] || fail "malformed rule item: $item"; done
for needed in 'SUBSYSTEM=="usb"' 'ENV{DEVTYPE}=="usb_device"' 'ATTR{idVendor}=="16d0"' 'ATTR{idProduct}=="0753"' 'TAG+="uaccess"' \
  'MODE="0660"' 'GROUP="plugdev"'; do
  printf '%s\n' "${items[@]}" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//' | grep -qxF "$needed" || fail "rule lacks $needed"
done
# The group must exist wherever the package goes: Debian's base-passwd makes it on every system.
grep -q '^plugdev:' /usr/share/base-passwd/group.master || fail "plugdev is not one of Debian's static groups"

echo "== Debian packages"
(cd "$work" && cpack -G DEB -B "$work/pkg" --config "$build/CPackConfig.cmake" >/dev/null)
debs=$(cd "$work/pkg" && ls -- *.deb)
echo "$debs"
[ "$(sed 's/_.*//' <<<"$debs" | sort)" = "$(printf '%s\n' pegelblick pegelblick-logger)" ] ||
  fail "expected the packages pegelblick and pegelblick-logger, got: $debs"
window_deb=$(ls "$work"/pkg/pegelblick_*.deb)
logger_deb=$(ls "$work"/pkg/pegelblick-logger_*.deb)

# Checks what both packages share: name, version, changelog, the list of files,
# a stripped program, libusb only recommended. Leaves the Depends and
# Recommends lines in $depends and $recommends.
check_package() {
  local deb=$1 name=$2 program=$3 built=$4
  shift 4
  [ "$(dpkg-deb -f "$deb" Package)" = "$name" ] || fail "$name: package name is $(dpkg-deb -f "$deb" Package)"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$name: version differs from the project's $version"
  depends=$(dpkg-deb -f "$deb" Depends)
  recommends=$(dpkg-deb -f "$deb" Recommends)
  echo "$name: Depends: $depends"
  echo "$name: Recommends: $recommends"
  [[ $depends != *libusb* ]] || fail "$name: libusb must not be a hard dependency"
  [[ $recommends == *libusb-0.1-4* ]] || fail "$name: Recommends lacks libusb-0.1-4"
  local listed
  listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort)
  [ "$listed" = "$(printf '%s\n' "$@" | sort)" ] || fail "$name: package contents differ: $listed"
  local unpacked="$work/unpacked-$name"
  dpkg-deb -x "$deb" "$unpacked"
  [[ $(file -b "$unpacked/usr/bin/$program") == *", stripped"* ]] || fail "$name: the packaged $program is not stripped"
  [[ $(file -b "$built") == *"not stripped"* ]] || fail "$name: the build tree's $program lost its symbols"
  local changelog_version
  changelog_version=$(dpkg-parsechangelog -l "$unpacked/usr/share/doc/$name/changelog.gz" -S Version)
  [ "$changelog_version" = "$version" ] || fail "$name: changelog names version $changelog_version"
}

check_package "$window_deb" pegelblick pegelblick "$build/app/pegelblick" "${window_files[@]}"
# The modules' libraries too: an install always has what they need.
for lib in libc6 libstdc++6 libwxgtk3.2-1 libmosquitto1 libxlsxwriter libminizip1; do
  [[ $depends == *"$lib"* ]] || fail "pegelblick: Depends lacks $lib"
done
for m in "${modules[@]}"; do
  [[ $(file -b "$work/unpacked-pegelblick/$module_dir/$m") == *", stripped"* ]] || fail "pegelblick: $m is not stripped"
done
# Without the toolkit's translations its dialogs and buttons stay English.
[[ $recommends == *wx3.2-i18n* ]] || fail "pegelblick: Recommends lacks wx3.2-i18n"
dpkg-deb -I "$window_deb" postinst >/dev/null || fail "pegelblick: package lacks its postinst"

check_package "$logger_deb" pegelblick-logger pegelblick-logger "$build/logger/pegelblick-logger" "${logger_files[@]}"
[[ $depends == *libc6* ]] || fail "pegelblick-logger: Depends lacks libc6"
# Installs on a system without any desktop library: none of the toolkits or
# display libraries, nor wxWidgets' GUI part, among its dependencies.
gui_libraries='libgtk|libgdk|libatk|libcairo|libpango|libx11|libxcb|libxext|libxrender|libxi6|libxkbcommon|libwayland|libepoxy|libgl1|libegl|libwxgtk'
for dependency in $(tr ',|' '\n\n' <<<"$depends" | awk '{print $1}'); do
  ! grep -qE "^($gui_libraries)" <<<"$dependency" || fail "pegelblick-logger depends on the GUI library $dependency"
done
for script in postinst prerm postrm; do
  dpkg-deb -I "$logger_deb" "$script" >/dev/null || fail "pegelblick-logger: package lacks its $script"
done
[ "$(dpkg-deb -I "$logger_deb" conffiles)" = /etc/default/pegelblick-logger ] ||
  fail "pegelblick-logger: the settings are not its only conffile: $(dpkg-deb -I "$logger_deb" conffiles)"

echo "== the logger's maintainer scripts"
# Run on a root of their own (DPKG_ROOT), as dpkg runs them: installing
# neither enables nor starts the service; an upgrade keeps the
# administrator's choice; purging drops the enablement. systemctl --root
# acts as the administrator would.
root="$work/dpkg-root"
dpkg-deb -x "$logger_deb" "$root"
dpkg-deb -e "$logger_deb" "$work/control"
maintainer_script() {
  DPKG_ROOT="$root" DPKG_MAINTSCRIPT_PACKAGE=pegelblick-logger DPKG_MAINTSCRIPT_NAME=$1 "$work/control/$1" "${@:2}" ||
    fail "$1 $2 exits with status $?"
}
enabled() { systemctl --root="$root" --quiet is-enabled pegelblick-logger.service 2>/dev/null; }
maintainer_script postinst configure ""
! enabled || fail "installing the package enables the service"
systemctl --root="$root" --quiet enable pegelblick-logger.service 2>/dev/null
enabled || fail "the unit cannot be enabled: systemctl --root says it is not"
maintainer_script postinst configure "$version"
enabled || fail "an upgrade disables the service the administrator enabled"
systemctl --root="$root" --quiet disable pegelblick-logger.service 2>/dev/null
maintainer_script postinst configure "$version"
! enabled || fail "an upgrade enables the service the administrator disabled"
systemctl --root="$root" --quiet enable pegelblick-logger.service 2>/dev/null
maintainer_script prerm remove
maintainer_script postrm remove
maintainer_script postrm purge
! enabled && [ -z "$(find "$root/etc/systemd" -type l)" ] || fail "purging leaves the service's links behind"

echo "== lintian"
# Root gets a warning on standard error that is no tag; tags go to standard output.
# It exits non-zero on error tags and when it cannot check at all.
lintian_status=0
tags=$(lintian "$window_deb" "$logger_deb" 2>"$work/lintian-stderr") || lintian_status=$?
cat "$work/lintian-stderr"
echo "${tags:-(no tags)}"
[ "$lintian_status" -eq 0 ] || fail "lintian exits with status $lintian_status"
! grep -qE '^[EW]: ' <<<"$tags" || fail "lintian reports errors or warnings"

[ "$failures" -eq 0 ] && echo "all checks passed"
exit "$failures"
