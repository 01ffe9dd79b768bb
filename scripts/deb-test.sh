#!/usr/bin/env bash
# The Debian package as an admin uses it (run as root, by CI): the README's
# install steps as written there (build the package, dpkg -i), lintian with
# no error, zrp-setup and one real log from the installed files as the user
# zrp that the units run as, the units checked by systemd-analyze verify,
# then dpkg -r, which must leave the working folder as it was.
#
# Needs lintian and systemd (systemd-analyze; no running systemd); .ci/run
# installs them. ZRP_REAL_LOGS names the folder of real logs (by default
# ../shared/logs) as for the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" = 0 ] || { echo "deb-test: run as root (it installs the package)" >&2; exit 1; }
version=$(sed -n 's/^project(zrp VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=build/release/zrp_${version}_amd64.deb

bash scripts/readme-block.sh install
[ -f "$deb" ] || { echo "deb-test: the README's steps made no $deb" >&2; exit 1; }
trap 'dpkg -r zrp >/dev/null 2>&1 || true' EXIT

echo "deb-test: dpkg -c $deb"
dpkg -c "$deb"
echo "deb-test: lintian $deb"
lintian --fail-on error "$deb"

# The working folder as zrp-setup makes it from the installed site files,
# with one real log, run as the user zrp.
work=$(mktemp -d /tmp/zrp-deb-XXXXXX)
chmod 755 "$work"
log=${ZRP_REAL_LOGS:-../shared/logs}/ioq3win-k2-ffa.log
[ -f "$log" ] || log=example/games.log
zrp-setup "$work/server1" >/dev/null
cp "$log" "$work/server1/games.log"
echo "LOGFILE=games.log" >>"$work/server1/zrp.cfg"
chown -R zrp:zrp "$work/server1"
(cd "$work/server1" && setpriv --reuid=zrp --regid=zrp --clear-groups /usr/bin/zrp >../run.out) ||
  { echo "deb-test: the installed zrp failed" >&2; cat "$work/run.out" >&2; exit 1; }
[ -s "$work/server1/www/LOGS/INDEX.HTM" ] && [ -s "$work/server1/DB/STORE.DB" ] ||
  { echo "deb-test: no site or no store in $work/server1" >&2; exit 1; }
games=$(find "$work/server1/www/LOGS" -maxdepth 1 -type d -name '*.LOG' | wc -l)
echo "deb-test: the installed zrp made a site of $games games from $(basename "$log")"

# The units, for this folder's instance (escaped as a path).
instance=$(systemd-escape --path "$work/server1")
units=$work/units
mkdir -p "$units"
for unit in zrp-watch@.service zrp@.service zrp@.timer; do
  cp "/lib/systemd/system/$unit" "$units/${unit/@/@$instance}"
done
# verify reads the units from the folder given; "Failed to ..." about the
# sandbox (no running systemd, no bus) is no fault of the units.
(cd "$units" && SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no ./*) 2>"$work/verify.err" ||
  true
if grep -v -e 'Failed to connect to bus' -e 'Failed to open bus' "$work/verify.err" | grep -q .; then
  echo "deb-test: systemd-analyze verify found:" >&2
  cat "$work/verify.err" >&2
  exit 1
fi
echo "deb-test: systemd-analyze verify: the units of $instance are good"

before=$(cd "$work/server1" && find . -type f -exec sha256sum {} + | sort)
dpkg -r zrp
trap - EXIT
[ ! -e /usr/bin/zrp ] && [ ! -e /lib/systemd/system/zrp-watch@.service ] ||
  { echo "deb-test: dpkg -r left files of the package" >&2; exit 1; }
after=$(cd "$work/server1" && find . -type f -exec sha256sum {} + | sort)
[ "$before" = "$after" ] || { echo "deb-test: dpkg -r changed the working folder" >&2; exit 1; }
rm -rf "$work"
echo "deb-test: dpkg -r removed the package and left the working folder as it was"
