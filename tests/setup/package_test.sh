#!/bin/sh
# Builds the Debian package from a build tree into a temporary folder and
# checks what it holds, what it depends on and how its programs are hardened.
#   package_test.sh CPACK BUILD_DIR SOURCE_DIR CONFIG
set -eu
cpack=$1 build=$2 source=$3 config=$4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/orvex_*.deb)
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in setup regsvr32 orvex orvex-cli pelmo liborvex_components.so libsigmar32.so \
         libKvario3.so libTolvan.so Orvex18.desktop orvex.svg version 7z Sistema/FORMATOSDJ.TXT \
         Sistema/param.txt Sistema/Comunas.txt; do
  echo "$contents" | grep -qx "./usr/lib/orvex/setup/$f" || { echo "missing $f"; exit 1; }
done
echo "$contents" | grep -qx "./usr/share/applications/instalar-orvex.desktop" ||
  { echo "missing the menu entry"; exit 1; }
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/instalar-orvex.desktop |
  grep -qx 'Exec=/usr/lib/orvex/setup/setup' || { echo "menu entry does not start setup"; exit 1; }
# The icon in the theme, and a compressed manual page for every page of man/.
echo "$contents" | grep -qx "./usr/share/icons/hicolor/scalable/apps/orvex.svg" ||
  { echo "missing the icon"; exit 1; }
for page in "$source"/man/*.1; do
  echo "$contents" | grep -qx "./usr/share/man/man1/$(basename "$page").gz" ||
    { echo "missing the manual page $(basename "$page")"; exit 1; }
done
# Hardening: every program and library has read-only relocations bound at
# start and no RUNPATH but $ORIGIN; the optimised builds also the stack
# protector and fortified calls.
tree=$out/tree
mkdir "$tree"
dpkg-deb -x "$deb" "$tree"
for f in "$tree"/usr/lib/orvex/setup/*; do
  [ -L "$f" ] || [ ! -f "$f" ] && continue
  head -c 4 "$f" | grep -q 'ELF' || continue
  name=$(basename "$f")
  readelf -lW "$f" | grep -q GNU_RELRO || { echo "$name: no RELRO"; exit 1; }
  readelf -dW "$f" | grep -Eq 'BIND_NOW|FLAGS_1.*NOW' || { echo "$name: no BIND_NOW"; exit 1; }
  runpath=$(readelf -dW "$f" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
  [ -z "$runpath" ] || [ "$runpath" = '$ORIGIN' ] || { echo "$name: RUNPATH $runpath"; exit 1; }
  case "$config" in Release|RelWithDebInfo|MinSizeRel)
    case "$name" in *.so) ;; *)
      symbols=$(readelf -sW --dyn-syms "$f")
      echo "$symbols" | grep -q '__stack_chk_fail' || { echo "$name: no stack protector"; exit 1; }
      echo "$symbols" | grep -Eq '__[a-z_]+_chk@' || { echo "$name: no fortified calls"; exit 1; }
    esac
  esac
done
depends=$(dpkg-deb -f "$deb" Depends)
for d in 7zip libqt6widgets6 libxlsxwriter libzip libpugixml; do
  case "$depends" in *"$d"*) ;; *) echo "Depends lacks $d: $depends"; exit 1 ;; esac
done
echo "ok: $deb"
