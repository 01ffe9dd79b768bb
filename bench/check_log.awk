# Checks a generated log against the rules the program reads it by, so that
# the benchmark measures whole games and never a skipped or stopping line.
#
#   awk -f check_log.awk [-v coverage=1] src/model/tables.cc LOG
#
# The first file gives the means of death and item class names that the
# program knows. For the log it checks: the time stamp of every line (three
# characters of minutes, a colon, two of seconds, a blank); client numbers
# 0..48 (1022 for the world as a killer); means of death and items from the
# tables, flags only in flag games; game start lines longer than 255
# characters with the map name beyond character 255 and a known game type;
# games of at least one minute; tournaments ending in "Warmup:" after exactly
# two score lines in a row, other games in "ShutdownGame:". With coverage=1 every
# name of the tables must occur. Prints a summary; exits 1 on the first
# fault.

function fail(msg) {
  printf "check_log: line %d: %s\n  %s\n", FNR, msg, $0 > "/dev/stderr"
  failed = 1
  exit 1
}
function client(text, world) {
  if (text !~ /^[0-9]+$/) fail("client number \"" text "\" is not a number")
  if (world && text == "1022") return
  if (text + 0 > 48) fail("client number " text " outside 0..48")
}
function stamp(line) {
  if (substr(line, 4, 1) != ":" || substr(line, 7, 1) != " " ||
      substr(line, 1, 3) !~ /^ *[0-9]+$/ || substr(line, 5, 2) !~ /^[0-5][0-9]$/)
    fail("bad time stamp")
  return substr(line, 1, 3) * 60 + substr(line, 5, 2)
}
function endGame(t) {
  if (!open) fail("game end without a game")
  if (t - start < 60) fail("game of " (t - start) " seconds")
  games++
  gamesOf[type]++
  open = 0
}

FNR == 1 { file++ }

# --- the tables ---
file == 1 && /kItems\{\{/ { inItems = 1; next }
file == 1 && /^\}\};/ { inItems = 0; next }
file == 1 && /^ *\{"MOD_/ {
  split($0, q, "\""); mods[q[2]] = 1; modCount++; next
}
file == 1 && inItems && /^ *\{"/ {
  split($0, q, "\""); items[q[2]] = 1; itemCount++; next
}
file == 1 { next }

# --- the log ---
{
  t = stamp($0)
  event = substr($0, 8)
  lines++
}
pendingScores > 0 && event !~ /^score: / {
  if (type == "1" && pendingScores != 2)
    fail("a tournament needs exactly two score lines in a row")
  pendingScores = 0
}
event ~ /^InitGame: / {
  if (length($0) <= 255) fail("game start line of " length($0) " characters")
  p = index($0, "\\mapname\\")
  if (p <= 255) fail("\\mapname\\ at character " p ", not beyond 255")
  p = index($0, "\\g_gametype\\")
  if (p == 0) fail("no game type")
  newType = substr($0, p + 12, 1)
  if (newType !~ /^[01345]$/) fail("game type " newType)
  if (open && !(type == "1" && restart)) fail("game start inside a game")
  if (!open) { open = 1; type = newType; start = t; scores = 0 }
  else if (newType != type) fail("game type changes in a restart")
  else start = t
  restart = 0
  if (p > 255) lateType++
  next
}
event ~ /^ShutdownGame:/ {
  if (type == "1" && open) { restart = 1; next }  # a tournament's restart: goes on
  if (type != "1") endGame(t)
  type = ""
  next
}
event == "Warmup:" {
  if (type != "1" || !open) fail("Warmup: outside a tournament")
  if (scores != 2) fail("a tournament ends after " scores " score lines, not two")
  endGame(t)
  next
}
event ~ /^(ClientConnect|ClientBegin|ClientDisconnect): / {
  if (!open) fail("client event outside a game")
  split(event, f, " "); client(f[2], 0); next
}
event ~ /^ClientUserinfoChanged: / {
  split(event, f, " "); client(f[2], 0)
  if (index(event, " n\\") == 0 || index(event, "\\t\\") == 0 || index(event, "\\model\\") == 0)
    fail("userinfo without n, t or model")
  next
}
event ~ /^Kill: / {
  kills++
  split(event, f, " ")
  client(f[2], 1); client(f[3], 0)
  mod = event
  while ((p = index(mod, " by ")) > 0) mod = substr(mod, p + 4)
  if (!(mod in mods)) fail("means of death " mod " not in the table")
  seenMod[mod] = 1
  if (f[2] == "1022") worldKills++
  next
}
event ~ /^Item: / {
  pickups++
  split(event, f, " ")
  client(f[2], 0)
  item = substr(event, length(f[1]) + length(f[2]) + 3)
  if (!(item in items)) fail("item " item " not in the table")
  if (item ~ /^team_CTF_/ && type != "4" && type != "5") fail("flag outside a flag game")
  seenItem[item] = 1
  next
}
event ~ /^score: / {
  if (!open) fail("score line outside a game")
  if (event !~ /^score: -?[0-9]+  ping: [0-9]+  client: [0-9]+ /) fail("bad score line")
  split(event, f, " "); client(f[6], 0)
  if (type == "1" && (f[2] + 0 > 999 || f[2] + 0 < -99)) fail("tournament score beyond 3 characters")
  pendingScores++
  scores++
  next
}
event ~ /^(say|sayteam): / { chat++; next }
event ~ /^(Exit: |red:|-----)/ { next }
{ fail("unexpected line") }

END {
  if (failed) exit 1
  if (open) { FNR = lines; fail("the log ends inside a game") }
  if (modCount != 24 || itemCount != 48)
    { print "check_log: read " modCount " means of death and " itemCount " items from the tables" > "/dev/stderr"; exit 1 }
  if (coverage) {
    for (m in mods) if (!(m in seenMod)) missing = missing " " m
    for (i in items) if (!(i in seenItem)) missing = missing " " i
    if (missing != "") { print "check_log: never written:" missing > "/dev/stderr"; exit 1 }
  }
  printf "check_log: %d lines, %d games (FFA %d, tournament %d, team %d, CTF %d, one flag %d), ", \
    lines, games, gamesOf["0"], gamesOf["1"], gamesOf["3"], gamesOf["4"], gamesOf["5"]
  printf "%d kills (%d by the world), %d items, %d chat lines, %d game types beyond character 255\n", \
    kills, worldKills, pickups, chat, lateType
}
