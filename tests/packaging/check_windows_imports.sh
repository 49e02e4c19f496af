#!/usr/bin/env bash
# A Windows program imports nothing but DLLs every Windows has: the C++
# runtime is linked in, and libusb0.dll is loaded by name at run time, so a
# missing driver shows as "not found" instead of a refused start. The window
# program is a GUI program; the logger is a console program that draws
# nothing.
# Usage: check_windows_imports.sh PROGRAM.exe [window|console]   (window if not given)
set -euo pipefail
program=$1
kind=${2:-window}

system_dlls=(advapi32.dll comctl32.dll comdlg32.dll crypt32.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll
  ole32.dll oleacc.dll oleaut32.dll rpcrt4.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll version.dll
  winmm.dll winspool.drv ws2_32.dll)
# What only a program with a window needs: drawing, controls, dialogs, themes, accessibility.
drawing_dlls=(comctl32.dll comdlg32.dll gdi32.dll oleacc.dll uxtheme.dll winspool.drv)

headers="$(x86_64-w64-mingw32-objdump -p "$program")"
imports="$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)"
[ -n "$imports" ] || { echo "no imports found in $program"; exit 1; }
subsystem="$(sed -n 's/^Subsystem[[:space:]]*[0-9a-f]*[[:space:]]*//p' <<<"$headers")"
echo "imports of $(basename "$program"), subsystem $subsystem:" $imports

status=0
for dll in $imports; do
  known=0
  for system in "${system_dlls[@]}"; do [ "$dll" = "$system" ] && known=1; done
  if [ "$known" = 0 ]; then
    echo "FAIL: imports $dll, which is not a Windows system DLL"
    status=1
  fi
done
case "$kind" in
  window)
    for needed in kernel32.dll user32.dll gdi32.dll comctl32.dll; do
      grep -qx "$needed" <<<"$imports" || { echo "FAIL: $needed not imported: is this a window program?"; status=1; }
    done
    [ "$subsystem" = "(Windows GUI)" ] || { echo "FAIL: subsystem $subsystem, not a window program's"; status=1; }
    ;;
  console)
    for drawing in "${drawing_dlls[@]}"; do
      ! grep -qx "$drawing" <<<"$imports" || { echo "FAIL: a console program imports $drawing"; status=1; }
    done
    # A console program: started from a console it writes there, and cmd waits for it.
    [ "$subsystem" = "(Windows CUI)" ] || { echo "FAIL: subsystem $subsystem, not a console program's"; status=1; }
    ;;
  *)
    echo "usage: $0 PROGRAM.exe [window|console]" >&2
    exit 2
    ;;
esac
exit $status
