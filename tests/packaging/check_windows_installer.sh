#!/usr/bin/env bash
# Builds the Windows packages and tries them in a fresh wine prefix: the zip
# holds the program, the logger, README and licence; a silent install puts
# both programs, the Start-menu shortcut and the uninstaller entry in place;
# the installed program opens its window and the installed logger runs; a
# silent uninstall takes everything away again.
# Usage: check_windows_installer.sh BUILD_DIR   (a Windows cross build)
set -euo pipefail
build="$(cd "$1" && pwd)"
tools="$(cd "$(dirname "$0")/../../tools" && pwd)"

cmake --build "$build" --target package_windows
setup="$(ls "$build"/package/pegelblick-*-setup.exe)"
zip="$(ls "$build"/package/pegelblick-*-win64.zip)"
stage="${zip%.zip}"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The portable zip: one folder with the stripped programs and their documents.
listing="$(cd "$build/package" && cmake -E tar tf "$zip")"
folder="$(basename "$stage")"
for file in pegelblick.exe pegelblick-logger.exe README.md locale/de/LC_MESSAGES/wxstd-3.2.mo; do
  grep -qx "$folder/$file" <<<"$listing" || fail "zip lacks $folder/$file"
done
grep -qiE "^$folder/(LICENSE|COPYING)" <<<"$listing" || echo "note: no licence file in the source tree, none packaged"

prefix="$build/wine-prefix-installer"
rm -rf "$prefix"
"$tools/wine-display" "$prefix" start
trap '"$tools/wine-display" "$prefix" stop' EXIT
wine_run() { "$tools/wine-display" "$prefix" run "$@"; }

installed="$prefix/drive_c/Program Files/Pegelblick"
shortcut="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Pegelblick.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pegelblick'

wine_run "$setup" /S
for file in pegelblick.exe pegelblick-logger.exe README.md uninstall.exe locale/de/LC_MESSAGES/wxstd-3.2.mo; do
  [ -f "$installed/$file" ] || fail "not installed: $file"
done
for program in pegelblick.exe pegelblick-logger.exe; do
  cmp -s "$installed/$program" "$stage/$program" || fail "the installed $program differs from the zip's"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
grep -qa 'pegelblick.exe' "$shortcut" 2>/dev/null || fail "the shortcut does not lead to pegelblick.exe"
entry="$(wine_run reg query "$key" 2>/dev/null | tr -d '\r')"
for value in 'DisplayName.*Pegelblick' 'Publisher.*Pegelblick developers' "DisplayVersion.*$(basename "$setup" | sed 's/pegelblick-\(.*\)-setup.exe/\1/')" \
  'DisplayIcon.*Pegelblick\\pegelblick.exe,0' 'UninstallString.*Pegelblick\\uninstall.exe' 'QuietUninstallString.*/S'; do
  grep -qE "$value" <<<"$entry" || fail "uninstall entry lacks $value"
done

# The installed logger runs from its folder and answers on standard output.
version="$(basename "$setup" | sed 's/pegelblick-\(.*\)-setup.exe/\1/')"
logger_says="$(wine_run 'C:\Program Files\Pegelblick\pegelblick-logger.exe' --version 2>/dev/null | tr -d '\r')" ||
  fail "the installed logger fails"
[ "$logger_says" = "pegelblick-logger $version" ] || fail "the installed logger's --version says '$logger_says'"

# The installed program opens its window (no board: libusb0.dll is not there).
read -r display _ <"$prefix.display"
wine_run 'C:\Program Files\Pegelblick\pegelblick.exe' &
program=$!
if DISPLAY=$display timeout 60 xdotool search --sync --onlyvisible --name '^Pegelblick$' >/dev/null; then
  echo "the installed program shows its window"
else
  fail "the installed program showed no window"
fi
wine_run taskkill /IM pegelblick.exe >/dev/null 2>&1 || true
timeout 30 tail --pid="$program" -f /dev/null || fail "the program did not close"

# The uninstaller runs on from a copy of itself: wait for its work to show.
wine_run 'C:\Program Files\Pegelblick\uninstall.exe' /S
for _ in $(seq 120); do
  [ -e "$installed" ] || break
  sleep 0.5
done
[ ! -e "$installed" ] || fail "left behind: $(ls "$installed")"
[ ! -e "$shortcut" ] || fail "the shortcut is still there"
if wine_run reg query "$key" >/dev/null 2>&1; then fail "the uninstall entry is still registered"; fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "installer and zip: $(stat -c %s "$setup") and $(stat -c %s "$zip") bytes; install, start and uninstall passed"
