#!/usr/bin/env bash
# pegelblick-logger.exe is a console program (its output and Ctrl+C reach it
# in a console window) that imports nothing beyond the C runtime, the kernel
# and what publishing needs: sockets, the system's certificate store, and
# user32 for OpenSSL alone, which asks it whether it runs as a service and
# would show a fatal error in a message box. Nothing that draws.
# Usage: check_windows_console_program.sh PROGRAM.exe
set -euo pipefail
program=$1
headers="$(x86_64-w64-mingw32-objdump -p "$program")"
imports="$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)"
echo "imports of $(basename "$program"):" $imports
status=0
grep -q '^Subsystem[[:space:]].*(Windows CUI)' <<<"$headers" || { echo "FAIL: not a console program"; status=1; }
for dll in $imports; do
  case "$dll" in
    kernel32.dll | msvcrt.dll | advapi32.dll | ws2_32.dll | crypt32.dll | user32.dll) ;;
    *) echo "FAIL: imports $dll"; status=1 ;;
  esac
done
exit $status
