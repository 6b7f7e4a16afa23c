#!/usr/bin/env bash
# The installed desktop files as the desktop sees them. Installs the build
# folder into a DESTDIR, validates the three desktop entries, refreshes
# its MIME and desktop databases as a package's triggers would, and with
# GLib looking only at that install (XDG_DATA_DIRS, an empty HOME and
# XDG_DATA_HOME) finds an archive's type by its name and by its first
# bytes, the entry that opens it, and `gio open` starting `kavrel -v -d`
# (a stand-in first on PATH records its arguments); `uninstall` takes the
# files away again. Then an install without DESTDIR (into a prefix of its
# own) refreshes the caches, and its uninstall refreshes them again. The
# build folder's own install manifest is put back afterwards.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
manifest="$build/install_manifest.txt"
saved="$work/install_manifest.txt"
[ -e "$manifest" ] && mv "$manifest" "$saved"
finish() {
  rm -f "$manifest"
  [ -e "$saved" ] && mv "$saved" "$manifest"
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
# Waits, as a watchdog only, until a file is there.
waitfor() {
  for _ in $(seq 600); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
root="$work/root"
data="$root$prefix/share"
DESTDIR="$root" cmake --install "$build" >/dev/null
for entry in kavrel kavrel-view kavrel-view-header; do
  desktop-file-validate "$data/applications/$entry.desktop" || fail "$entry.desktop does not validate"
done
for side in 16 22 24 32 48 64 128 256; do
  for icon in apps/kavrel.png mimetypes/application-x-kavrel.png; do
    [ -s "$data/icons/hicolor/${side}x$side/$icon" ] || fail "no icon ${side}x$side/$icon"
  done
done
[ -s "$data/doc/kavrel/kavrel.pdf" ] || fail "no manual"
[ ! -e "$data/mime/mime.cache" ] || fail "caches refreshed inside a DESTDIR"

# What a package's triggers would run on the installed folders.
update-mime-database "$data/mime" 2>/dev/null
update-desktop-database "$data/applications"
mkdir -p "$work/home/data" "$work/home/config" "$work/home/cache" "$work/bin" "$work/in"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
export XDG_CACHE_HOME="$work/home/cache" XDG_DATA_DIRS="$data:/usr/share"
unset DBUS_SESSION_BUS_ADDRESS

echo "some words" > "$work/in/notes.txt"
"$build/kavrelc" "$work/a.kvz" "$work/in" >/dev/null
cp "$work/a.kvz" "$work/renamed"
"$build/kavrelc" -h1 "$work/b.ba" "$work/in" >/dev/null
typeof() { gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'; }
[ "$(typeof "$work/a.kvz")" = application/x-kavrel ] || fail "a.kvz is $(typeof "$work/a.kvz")"
[ "$(typeof "$work/renamed")" = application/x-kavrel ] || fail "an archive without its extension is $(typeof "$work/renamed")"
[ "$(typeof "$work/b.ba.xml")" = application/x-kavrel-header ] || fail "b.ba.xml is $(typeof "$work/b.ba.xml")"

# GLib passes over an entry whose program is not on PATH: the stand-in is.
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/started.new" && mv "%s/started.new" "%s/started"\n' \
  "$work" "$work" "$work" > "$work/bin/kavrel"
chmod +x "$work/bin/kavrel"
export PATH="$work/bin:$PATH"
# Each answer is kept whole, with gio's own messages, so that a failure
# shows what GLib saw.
entriesfor() { gio mime "$1" 2>&1 || true; }
archiveentries=$(entriesfor application/x-kavrel)
[[ $archiveentries == *kavrel-view.desktop* ]] || fail "no entry for archives; gio mime says: $archiveentries"
headerentries=$(entriesfor application/x-kavrel-header)
[[ $headerentries == *kavrel-view-header.desktop* ]] || fail "no entry for XML headers; gio mime says: $headerentries"
gio open "$work/a.kvz"
waitfor "$work/started" || fail "gio open started no kavrel"
[ "$(cat "$work/started")" = "$(printf -- '-v\n-d\n%s' "$work/a.kvz")" ] || fail "kavrel started with: $(cat "$work/started")"

DESTDIR="$root" cmake --build "$build" --target uninstall >/dev/null
left=$(cd "$root" && find . -type f ! -path "*/share/mime/*" ! -name mimeinfo.cache)
[ -z "$left" ] || fail "left after uninstall: $left"
[ ! -e "$data/mime/packages/kavrel.xml" ] || fail "the MIME package is left after uninstall"

# Without DESTDIR the caches follow each install and uninstall.
own="$work/prefix"
cmake --install "$build" --prefix "$own" >/dev/null
[ -e "$own/share/mime/application/x-kavrel.xml" ] || fail "the MIME database was not refreshed on install"
grep -q 'application/x-kavrel=kavrel-view.desktop' "$own/share/applications/mimeinfo.cache" ||
  fail "the desktop database was not refreshed on install"
[ -s "$own/share/icons/hicolor/icon-theme.cache" ] || fail "the icon cache was not refreshed on install"
cmake --build "$build" --target uninstall >/dev/null
[ ! -e "$own/share/mime/application/x-kavrel.xml" ] || fail "the MIME database was not refreshed on uninstall"
! grep -q 'kavrel-view' "$own/share/applications/mimeinfo.cache" || fail "the desktop database still names kavrel"
echo "desktop files as the desktop sees them: passed"
