#!/usr/bin/env bash
# The Windows program imports nothing but DLLs every Windows has: the C++
# runtime is linked in, and libusb0.dll is loaded by name at run time, so a
# missing driver shows as "not found" instead of a refused start.
# Usage: check_windows_imports.sh PROGRAM.exe
set -euo pipefail
program=$1

system_dlls=(advapi32.dll comctl32.dll comdlg32.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll
  oleacc.dll oleaut32.dll rpcrt4.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll version.dll winmm.dll
  winspool.drv ws2_32.dll)

imports="$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)"
[ -n "$imports" ] || { echo "no imports found in $program"; exit 1; }
echo "imports of $(basename "$program"):" $imports

status=0
for dll in $imports; do
  known=0
  for system in "${system_dlls[@]}"; do [ "$dll" = "$system" ] && known=1; done
  if [ "$known" = 0 ]; then
    echo "FAIL: imports $dll, which is not a Windows system DLL"
    status=1
  fi
done
for needed in kernel32.dll user32.dll gdi32.dll comctl32.dll; do
  grep -qx "$needed" <<<"$imports" || { echo "FAIL: $needed not imported: is this a window program?"; status=1; }
done
exit $status
