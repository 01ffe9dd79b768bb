#!/bin/sh
# /srv/q3stats/rotate.sh: restart the server and process the closed log
set -e
systemctl stop q3server
# A log that an earlier run could not finish stays; it is not overwritten.
if [ ! -e /srv/q3stats/incoming.log ]; then
  mv /home/q3/.q3a/baseq3/games.log /srv/q3stats/incoming.log
fi
systemctl start q3server
cd /srv/q3stats && /usr/local/bin/zrp
