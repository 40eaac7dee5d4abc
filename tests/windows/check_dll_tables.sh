#!/bin/sh
# The export and import tables of the Windows DLLs, read with objdump:
#   check_dll_tables.sh WIN_LIB_DIR LINUX_LIB_DIR FRONT_EXPORTS_INC
# libradx.dll exports the 25 functions of the public interface, libv_lumo.dll
# radx_vendor_get_api alone, and with LINUX_LIB_DIR given (may be empty)
# every DLL exports exactly the dynamic symbols of its Linux twin. No DLL may
# import anything but system DLLs: the C++ and GCC run times are linked in.
set -u
win=$1 linux=$2 inc=$3
objdump=x86_64-w64-mingw32-objdump
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
failed=0

exports() {
  "$objdump" -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort
}

same() {   # what, want-file, got-file
  if ! diff -u "$2" "$3" >"$tmp/diff"; then
    echo "FAIL: $1"; cat "$tmp/diff"; failed=1
  else
    echo "ok: $1 ($(wc -l <"$3") names)"
  fi
}

for name in radx v_radx v_vexa v_lumo; do
  dll="$win/lib$name.dll"
  if [ ! -f "$dll" ]; then echo "FAIL: $dll missing"; failed=1; continue; fi
  "$objdump" -p "$dll" | sed -n 's/^[[:space:]]*DLL Name: //p' >"$tmp/imports"
  foreign=$(grep -viE '^(kernel32|msvcrt|advapi32|user32|ole32|oleaut32|shell32|shlwapi|ntdll|ucrtbase)\.dll$|^api-ms-win-' "$tmp/imports")
  if [ -n "$foreign" ]; then
    echo "FAIL: lib$name.dll needs non-system DLLs:" $foreign; failed=1
  else
    echo "ok: lib$name.dll imports" $(cat "$tmp/imports")
  fi
  exports "$dll" >"$tmp/$name.win"
  if [ -n "$linux" ]; then
    nm -D --defined-only "$linux/lib$name.so" | awk '{print $NF}' | sort >"$tmp/$name.linux"
    same "lib$name.dll exports what lib$name.so does" "$tmp/$name.linux" "$tmp/$name.win"
  fi
done

sed -n 's/^FRONT_EXPORT(\(.*\))$/radx_\1/p' "$inc" | sort >"$tmp/radx.want"
same "libradx.dll exports the public interface" "$tmp/radx.want" "$tmp/radx.win"
echo radx_vendor_get_api >"$tmp/v_lumo.want"
same "libv_lumo.dll exports radx_vendor_get_api alone" "$tmp/v_lumo.want" "$tmp/v_lumo.win"
exit $failed
