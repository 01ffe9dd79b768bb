zrp-setup /srv/q3stats
echo 'LOGFILE=/home/q3/.q3a/baseq3/games.log' >> /srv/q3stats/zrp.cfg
echo 'LOGACTION=NONE' >> /srv/q3stats/zrp.cfg
cd /srv/q3stats && zrp
