#!/usr/bin/env bash
# `cmake --install BUILD --prefix P` as a user without root: everything goes
# under P (the programs, the man pages and, where the plugin is built, the
# plugin in P/lib/gdalplugins), nothing outside it, and ogrinfo loads the
# installed plugin with GDAL_DRIVER_PATH=P/lib/gdalplugins. With DESTDIR and
# the prefix /usr the plugin goes to GDAL's system plugin folder.
#
#   install_prefix.sh BUILD_DIR BIN_DIR SAMPLES_DIR PLUGIN SYSTEM_PLUGIN_DIR
#
# PLUGIN: "built" (and loadable by ogrinfo), "sanitized" (built, but ogrinfo
# cannot load it) or "none". Run as root, the install is made as the user
# nobody (through setpriv), so that a write outside the prefix fails it.
set -u
build=$1 bin=$2 samples=$3 plugin=$4 system_plugin_dir=$5

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

scratch=$(mktemp -d /tmp/install_prefix.XXXXXX)
manifest="$build/install_manifest.txt"
manifest_mode=
cleanup() {
  rm -rf "$scratch"
  if [ -n "$manifest_mode" ]; then chmod "$manifest_mode" "$manifest"; fi
}
trap cleanup EXIT
chmod 755 "$scratch"
prefix="$scratch/prefix"
staged="$scratch/staged"
mkdir "$prefix" "$staged"

as_user=()
if [ "$(id -u)" = 0 ]; then
  if ! command -v setpriv >/dev/null; then
    echo "skipped: run as root without setpriv, so no install as a user without root"
    exit 77
  fi
  # cmake --install writes its manifest into the build folder, which the
  # user nobody may not write: it is opened for the run and put back after.
  touch "$manifest"
  manifest_mode=$(stat -c %a "$manifest")
  chmod 666 "$manifest"
  chown 65534:65534 "$prefix" "$staged"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi

: >"$manifest" # a failed install leaves the last one's
if ! log=$("${as_user[@]}" cmake --install "$build" --prefix "$prefix" 2>&1); then
  echo "$log"
  fail "cmake --install $build --prefix $prefix"
fi

expected=(bin/ventex bin/kestex bin/exchange-tool
          share/man/man1/ventex.1 share/man/man1/kestex.1 share/man/man1/exchange-tool.1)
if [ "$plugin" != none ]; then expected+=(lib/gdalplugins/ogr_MapExchange.so); fi
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || fail "$prefix/$file not installed"
done
while IFS= read -r installed; do
  case $installed in
    "$prefix"/*) ;;
    *) fail "installed outside the prefix: $installed" ;;
  esac
done <"$manifest"
"$prefix/bin/ventex" --version >/dev/null || fail "the installed ventex does not run"

# The prefix /usr: GDAL's own folder (under DESTDIR, so no root is needed).
if [ "$plugin" != none ]; then
  if ! log=$(DESTDIR="$staged" "${as_user[@]}" cmake --install "$build" --prefix /usr 2>&1); then
    echo "$log"
    fail "DESTDIR=$staged cmake --install $build --prefix /usr"
  fi
  [ -f "$staged$system_plugin_dir/ogr_MapExchange.so" ] ||
    fail "with the prefix /usr the plugin is not in $system_plugin_dir"
  [ -f "$staged/usr/bin/ventex" ] || fail "with the prefix /usr ventex is not in /usr/bin"
fi

if [ "$plugin" = built ]; then
  if command -v ogrinfo >/dev/null; then
    "$bin/make_database" "$samples/sample_ventol.txt" "$scratch/SAMPLE" >/dev/null
    info=$(cd "$scratch" && CPL_DEBUG=ON GDAL_DRIVER_PATH="$prefix/lib/gdalplugins" \
           ogrinfo -ro -so SAMPLE.NDX 2>&1)
    grep -q "Auto register $prefix/lib/gdalplugins/ogr_MapExchange.so" <<<"$info" ||
      fail "ogrinfo did not load the installed plugin: $info"
    grep -q "using driver \`MapExchange' successful" <<<"$info" ||
      fail "ogrinfo did not open SAMPLE.NDX with the installed plugin: $info"
  else
    echo "ogrinfo not installed: the installed plugin's loading is not checked"
  fi
fi

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "installed under $prefix${as_user:+ as the user nobody}: ${#expected[@]} files, nothing outside it"
