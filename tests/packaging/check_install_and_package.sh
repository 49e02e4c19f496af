#!/usr/bin/env bash
# Installs the built program into a staging folder and builds the Debian
# package, then checks the files, their places, the desktop entry, the
# AppStream metainfo, the man page, the udev rule, the package's control
# fields and what lintian says about it. Touches no system folder.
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
expected_files=(
  usr/bin/pegelblick
  "usr/share/applications/$app_id.desktop"
  "usr/share/metainfo/$app_id.metainfo.xml"
  usr/share/man/man1/pegelblick.1.gz
  usr/share/doc/pegelblick/copyright
  usr/share/doc/pegelblick/changelog.gz
  usr/share/icons/hicolor/scalable/apps/pegelblick.svg
  usr/lib/udev/rules.d/60-pegelblick.rules
)
for s in "${sizes[@]}"; do expected_files+=("usr/share/icons/hicolor/${s}x${s}/apps/pegelblick.png"); done

# PNG width and height from the IHDR chunk (big-endian at bytes 16..23).
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }

echo "== install into a staging folder"
stage="$work/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
for f in "${expected_files[@]}"; do [ -f "$stage/$f" ] || fail "not installed: /$f"; done
[ -x "$stage/usr/bin/pegelblick" ] || fail "program not executable"
for s in "${sizes[@]}"; do
  png="$stage/usr/share/icons/hicolor/${s}x${s}/apps/pegelblick.png"
  [ -f "$png" ] && [ "$(png_size "$png")" = "${s}x${s}" ] || fail "icon ${s}x${s} has size $(png_size "$png" 2>/dev/null)"
done
unexpected=$(cd "$stage" && find . -type f | sed 's|^\./||' | sort | comm -13 <(printf '%s\n' "${expected_files[@]}" | sort) -)
[ -z "$unexpected" ] || fail "unexpected files installed: $unexpected"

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

echo "== man page"
manpage="$stage/usr/share/man/man1/pegelblick.1.gz"
gzip -t "$manpage" || fail "man page is not gzip-compressed"
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$manpage" 2>"$work/man-warnings")
[ ! -s "$work/man-warnings" ] || fail "man page renders with warnings: $(cat "$work/man-warnings")"
for topic in NAME SYNOPSIS --help --verbose 16d0:0753 'tbStatus' 'Connection error!' 60-pegelblick.rules uaccess GDK_GL LD_LIBRARY_PATH 'EXIT STATUS'; do
  grep -qF -- "$topic" <<<"$rendered" || fail "man page does not mention $topic"
done

echo "== udev rule"
rule="$stage/usr/lib/udev/rules.d/60-pegelblick.rules"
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

echo "== Debian package"
(cd "$work" && cpack -G DEB -B "$work/pkg" --config "$build/CPackConfig.cmake" >/dev/null)
deb=$(ls "$work"/pkg/pegelblick_*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = pegelblick ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
for lib in libc6 libstdc++6 libwxgtk3.2-1; do [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib"; done
[[ $depends != *libusb* ]] || fail "libusb must not be a hard dependency"
[[ $recommends == *libusb-0.1-4* ]] || fail "Recommends lacks libusb-0.1-4"
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort)
[ "$listed" = "$(printf '%s\n' "${expected_files[@]}" | sort)" ] || fail "package contents differ: $listed"
dpkg-deb -I "$deb" postinst >/dev/null || fail "package lacks its postinst"
unpacked="$work/unpacked"
dpkg-deb -x "$deb" "$unpacked"
[[ $(file -b "$unpacked/usr/bin/pegelblick") == *", stripped"* ]] || fail "the packaged program is not stripped"
[[ $(file -b "$build/app/pegelblick") == *"not stripped"* ]] || fail "the build tree's program lost its symbols"
changelog_version=$(dpkg-parsechangelog -l "$unpacked/usr/share/doc/pegelblick/changelog.gz" -S Version)
[ "$changelog_version" = "$(dpkg-deb -f "$deb" Version)" ] || fail "changelog names version $changelog_version"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version differs from the project's $version"

echo "== lintian"
# Root gets a warning on standard error that is no tag; tags go to standard output.
# It exits non-zero on error tags and when it cannot check at all.
lintian_status=0
tags=$(lintian "$deb" 2>"$work/lintian-stderr") || lintian_status=$?
cat "$work/lintian-stderr"
echo "${tags:-(no tags)}"
[ "$lintian_status" -eq 0 ] || fail "lintian exits with status $lintian_status"
! grep -qE '^[EW]: ' <<<"$tags" || fail "lintian reports errors or warnings"

[ "$failures" -eq 0 ] && echo "all checks passed"
exit "$failures"
