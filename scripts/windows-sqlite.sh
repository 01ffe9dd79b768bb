#!/usr/bin/env bash
# SQLite for the Windows build, from Debian's own source package of the
# SQLite that the Linux build links (libsqlite3-0): fetched with apt-get
# source (a deb-src entry for the same archive is added when there is none),
# and made into the one-file form sqlite3.c / sqlite3.h in DIR, which
# cmake/windows.cmake compiles with the cross compiler. Nothing of it goes
# into the repository.
#
#   scripts/windows-sqlite.sh DIR
#
# Needs dpkg-dev (dpkg-source) and tcl (tclsh), as root for the apt steps.
set -euo pipefail
dest=$(mkdir -p "$1" && cd "$1" && pwd)
[ -s "$dest/sqlite3.c" ] && [ -s "$dest/sqlite3.h" ] && exit 0

version=$(dpkg-query -W -f='${Version}' libsqlite3-0)
work=$dest/source
rm -rf "$work"
mkdir -p "$work"
cd "$work"
if ! apt-get source -qq "sqlite3=$version" >/dev/null 2>&1; then
  # Debian's sources are not in the lists: the same archive, for sources.
  src=/etc/apt/sources.list.d/zrp-deb-src.sources
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$src"
  else
    grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"${src%.sources}.list"
  fi
  apt-get update -qq
  apt-get source -qq "sqlite3=$version" >/dev/null
fi
tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'sqlite3-*' | head -1)
[ -n "$tree" ] || { echo "windows-sqlite: no source tree from apt-get source" >&2; exit 1; }
mkdir -p "$work/build"
cd "$work/build"
"$tree/configure" --disable-tcl >configure.log 2>&1 || { tail -20 configure.log >&2; exit 1; }
make -j "${ZRP_JOBS:-$(nproc)}" sqlite3.c >make.log 2>&1 || { tail -20 make.log >&2; exit 1; }
cp sqlite3.c sqlite3.h "$dest/"
echo "windows-sqlite: SQLite $version for Windows in $dest"
