// The modern site's ratings against a reference: the games and their
// competitors are read from the store (DB/STORE.DB, through the sqlite3
// program), rated in game order with the openskill package's `rate` and its
// defaults, and compared with the rankings page (LOGS/RANKINGS.HTM, made with
// RANKMINGAMES=0 so that it lists every rated player) to its two decimals;
// the games of each mode (a free-for-all, a team game, a duel) rated again
// apart, from ratings of that mode alone, are compared so with the pages of
// that mode's rankings.
//
//   node rating_check.mjs OPENSKILL-DIR NAME SITE-DIR [MINHUMANS]
//
// OPENSKILL-DIR is the folder that holds node_modules/openskill. The competitors follow the
// site's rules: one per person (the store's person number of each slot; the
// slots of one person merged into one: his score, frags, deaths and time
// summed, his team the one he played longest in, his player the one of the
// slot he played longest in); a player rated once a game (two persons of one
// player: the first); bots and those who took no part (no time, frag, death
// or score) left out; practice games (fewer humans than MINHUMANS, default
// 2, or no kill of one player by another) not rated; a free-for-all ranked by
// score (frags when the game keeps none); a tournament between the two the
// server scored (else the two who played longest, never a queued spectator),
// the one it scored higher winning; a team game by its two teams' scores.
//
// Prints one summary line and the differences; exit status 1 when a player
// differs, or the lists of rated players differ.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const [openskillDir, name, siteDir, minHumansArg] = process.argv.slice(2);
if (!siteDir) {
  console.error('usage: node rating_check.mjs OPENSKILL-DIR NAME SITE-DIR [MINHUMANS]');
  process.exit(2);
}
const minHumans = minHumansArg === undefined ? 2 : Number(minHumansArg);
const require = createRequire(path.join(path.resolve(openskillDir), 'check.js'));
const { rate, rating } = require('openskill');

function query(sql) {
  const out = execFileSync('sqlite3', ['-readonly', '-json', path.join(siteDir, 'DB', 'STORE.DB'), sql], {
    maxBuffer: 1 << 30,
  }).toString();
  return out.trim() === '' ? [] : JSON.parse(out);
}

const games = query(`SELECT game_number, is_team_game, is_tournament, is_ctf, has_scores,
  red_score, blue_score, game_type FROM games ORDER BY game_number`);
const slots = query(`SELECT gp.game_number, gp.slot, coalesce(p.merged_into, p.player_id) AS pid,
  (p.is_bot != 0 OR gp.bot_skill IS NOT NULL) AS bot, gp.team, gp.begin_time, gp.leave_time,
  gp.score, gp.kills, gp.deaths, gp.suicides, gp.flag_captures, gp.opponents, gp.mods,
  gp.person, gp.seconds, gp.server_score
  FROM game_players gp JOIN players p ON p.player_id = gp.player_id
  ORDER BY gp.game_number, gp.slot`);
// The means of death beyond the program's table (rows after its 24), by
// row: whether each ends a life (a team switch or a kick does not).
const kTableMods = 24;
const noDeath = new Set(['MOD_SWITCHTEAM', 'MOD_CHANGE_TEAM', 'UT_MOD_KICKED']);
const foreignDeath = new Map(
  query(`SELECT mod, name FROM mods WHERE mod > ${kTableMods}`).map((m) => [m.mod, !noDeath.has(m.name)]),
);
// The games with a kill of one player by another among the kill events
// (the means of the table, or a foreign one that ends a life).
const killGames = new Set(
  query(`SELECT DISTINCT k.game_number, k.mod FROM kills k
    JOIN game_players a ON a.game_number = k.game_number AND a.slot = k.killer_slot
    JOIN game_players b ON b.game_number = k.game_number AND b.slot = k.victim_slot
    WHERE k.killer_slot != k.victim_slot`)
    .filter((k) => k.mod <= kTableMods || foreignDeath.get(k.mod))
    .map((k) => k.game_number),
);
const slotsOf = new Map();
for (const s of slots) {
  if (!slotsOf.has(s.game_number)) slotsOf.set(s.game_number, []);
  slotsOf.get(s.game_number).push(s);
}

// The persons of one game, each with his slots' sums, in the order of their
// first slots (the game page's).
function personsOf(gameSlots) {
  const byPerson = new Map();
  for (const s of gameSlots) {
    // A slot stored before persons (no person number) goes by his player.
    const key = s.person === null ? `slot ${s.slot}` : `person ${s.person}`;
    const known = s.person === null ? s.begin_time !== 0 && s.leave_time >= s.begin_time : s.seconds !== null;
    const seconds = !known ? 0 : s.person === null ? s.leave_time - s.begin_time : s.seconds;
    const team = s.team <= 3 ? s.team : 0;
    let p = byPerson.get(key);
    if (!p) {
      p = { id: s.pid, slot: s.slot, slots: 0, bot: false, score: 0, frags: 0, deaths: 0,
        seconds: 0, captures: 0, teamTime: [0, 0, 0, 0], kills: 0, mainSeconds: -1,
        serverScore: null };
      byPerson.set(key, p);
    }
    p.slots += 1;
    // The slot he played longest in names him (the later one on a tie).
    if (seconds >= p.mainSeconds) {
      p.mainSeconds = seconds;
      p.id = s.pid;
      p.mainTeam = team;
      p.slot = s.slot;
    }
    p.bot = p.bot || s.bot !== 0;
    p.score += s.score;
    p.frags += s.kills - s.suicides;
    p.deaths += s.deaths;
    // The foreign means that end a life count as the table's do.
    for (const [mod, [kills, died, suicides]] of Object.entries(JSON.parse(s.mods || '{}'))) {
      if (Number(mod) <= kTableMods || !foreignDeath.get(Number(mod))) continue;
      p.frags += kills - suicides;
      p.deaths += died;
    }
    p.seconds += seconds;
    p.captures += s.flag_captures;
    if (s.server_score !== null && (p.serverScore === null || s.server_score > p.serverScore)) {
      p.serverScore = s.server_score;
    }
    p.teamTime[team] += seconds;
    // {"slot": [kills of him, deaths by him]}
    for (const [opponent, [kills]] of Object.entries(JSON.parse(s.opponents || '{}'))) {
      if (Number(opponent) !== s.slot) p.kills += kills;
    }
  }
  const persons = [...byPerson.values()];
  for (const p of persons) {
    // The team he played longest in; the longest slot's on a tie.
    let t = p.mainTeam;
    for (let k = 0; k < p.teamTime.length; k += 1) if (p.teamTime[k] > p.teamTime[t]) t = k;
    p.spectator = t === 3;
    p.team = t === 3 ? 0 : t;
  }
  return persons;
}

const tookPart = (p) => p.seconds > 0 || p.frags !== 0 || p.deaths !== 0 || p.score !== 0;

// The sides of a game as lists of person ids, with their ranks; null when
// the game is not rated.
function sidesOf(game, persons) {
  const seen = new Set();
  const counts = (p) => !p.bot && tookPart(p) && !seen.has(p.id) && seen.add(p.id);
  const humans = new Set(persons.filter((p) => !p.bot && tookPart(p)).map((p) => p.id));
  if (minHumans > 0) {
    if (humans.size < minHumans) return null;
    if (persons.every((p) => p.kills === 0) && !killGames.has(game.game_number)) return null;
  }
  const teamGame = game.is_team_game !== 0 || game.is_ctf !== 0;
  if (game.is_tournament !== 0) {
    // The two the server scored, else the two who played longest.
    const scored = persons.filter((p) => p.serverScore !== null);
    scored.sort((a, c) => c.serverScore - a.serverScore);
    const others = persons.filter((p) => p.serverScore === null && !p.spectator);
    others.sort((a, c) => c.seconds - a.seconds);
    const pair = [...scored, ...others].slice(0, 2);
    if (pair.length < 2) return null;
    const [a, b] = pair;
    const countsA = counts(a);
    const countsB = counts(b);
    if (!countsA || !countsB) return null;
    const both = a.serverScore !== null && b.serverScore !== null;
    const value = (p) => (both ? p.serverScore : game.has_scores !== 0 ? p.score : p.frags);
    return [
      { members: [a.id], rank: value(b) > value(a) ? 2 : 1 },
      { members: [b.id], rank: value(a) > value(b) ? 2 : 1 },
    ];
  }
  const counted = persons.filter(counts);
  if (teamGame && game.is_tournament === 0) {
    let r = 0;
    let b = 0;
    if (game.red_score !== null && game.blue_score !== null) {
      r = game.red_score;
      b = game.blue_score;
    } else {
      for (const p of persons) {
        const points = game.is_ctf !== 0 ? p.captures : p.frags;
        if (p.team === 1) r += points;
        if (p.team === 2) b += points;
      }
    }
    const red = counted.filter((p) => p.team === 1).map((p) => p.id);
    const blue = counted.filter((p) => p.team === 2).map((p) => p.id);
    if (red.length === 0 || blue.length === 0) return null;
    return [{ members: red, rank: r >= b ? 1 : 2 }, { members: blue, rank: b >= r ? 1 : 2 }];
  }
  // A free-for-all: in the scoreboard's order, where the first of two
  // persons of one player is the one rated.
  const value = (p) => (game.has_scores !== 0 ? p.score : p.frags);
  seen.clear();
  const order = persons
    .filter((p) => !p.bot && tookPart(p))
    .sort((a, c) => value(c) - value(a) || c.frags - a.frags || a.deaths - c.deaths || a.slot - c.slot)
    .filter(counts);
  const playing = order;
  if (playing.length < 2) return null;
  return playing.map((p) => ({
    members: [p.id],
    rank: 1 + playing.filter((o) => value(o) > value(p)).length,
  }));
}

// The mode a game is rated in besides the overall rating, with its
// rankings' first page and the letter of its later pages (RFnnnnnn.HTM);
// none for the games rated overall alone.
const modes = [
  { name: 'Free for all', first: 'RANKFFA.HTM', letter: 'F' },
  { name: 'Team games', first: 'RANKTEAM.HTM', letter: 'T' },
  { name: 'Duels', first: 'RANKDUEL.HTM', letter: 'D' },
];
function modeOf(game) {
  if (game.is_tournament !== 0) return modes[2];
  if (game.is_team_game !== 0 || game.is_ctf !== 0) return modes[1];
  if (game.game_type === 'FFA / Deathmatch' || game.game_type === 'Free For All') return modes[0];
  return null;
}
for (const mode of modes) mode.ratings = new Map();

// Rates the sides of a game from `ratings`, which it updates.
function rateSides(sides, ratings) {
  const teams = sides.map((s) => s.members.map((id) => ratings.get(id) || rating()));
  const after = rate(teams, { rank: sides.map((s) => s.rank) });
  sides.forEach((s, i) => s.members.forEach((id, j) => ratings.set(id, after[i][j])));
}

const ratings = new Map();
let rated = 0;
for (const game of games) {
  const persons = personsOf(slotsOf.get(game.game_number) || []);
  const sides = sidesOf(game, persons);
  if (!sides) continue;
  rated += 1;
  rateSides(sides, ratings);
  const mode = modeOf(game);
  if (mode) rateSides(sides, mode.ratings);
}

// A rankings page's rows: player id, mu and sigma as shown.
const row = /<tr><td class="n">\d+<\/td><td><a href="PLAYERS\/P(\d+)\.HTM">.*?<\/a>.*?<\/td><td class="n">([^<]*)<\/td><td class="n">([^<]*)<\/td><td class="n">([^<]*)<\/td>/g;
function rowsOf(file, into) {
  const page = readFileSync(path.join(siteDir, 'LOGS', file), 'latin1');
  for (const m of page.matchAll(row)) into.set(Number(m[1]), { mu: m[3], sigma: m[4] });
}
const shown = new Map();
rowsOf('RANKINGS.HTM', shown);

const fixed = (v) => {
  const text = v.toFixed(2);
  return text === '-0.00' ? '0.00' : text;
};
// Equal to the page's two decimals: the same text, or values that differ
// only by rounding (a value at the edge of two hundredths).
const same = (text, v) => text === fixed(v) || Math.abs(Number(text) - v) <= 0.005 + 1e-9;

const other = [];
// Every rated player against a rankings' rows; `where` names them.
function compare(reference, onPage, where) {
  for (const [id, r] of reference) {
    const s = onPage.get(id);
    let line;
    if (!s) line = `player ${id}: not on ${where}; reference mu ${fixed(r.mu)} sigma ${fixed(r.sigma)}`;
    else if (!same(s.mu, r.mu) || !same(s.sigma, r.sigma)) {
      line = `player ${id} (${where}): site mu ${s.mu} sigma ${s.sigma}, reference mu ${fixed(r.mu)} sigma ${fixed(r.sigma)}`;
    }
    if (line) other.push(line);
  }
  for (const [id, s] of onPage) {
    if (reference.has(id)) continue;
    other.push(`player ${id}: on ${where} (mu ${s.mu} sigma ${s.sigma}), not rated by the reference`);
  }
}
compare(ratings, shown, 'the rankings page');
// Each mode's rankings, page after page as long as there is one.
let modeRatings = 0;
for (const mode of modes) {
  const onPage = new Map();
  rowsOf(mode.first, onPage);
  for (let n = 2; ; n += 1) {
    const file = `R${mode.letter}${String(n).padStart(6, '0')}.HTM`;
    try {
      rowsOf(file, onPage);
    } catch {
      break;
    }
  }
  compare(mode.ratings, onPage, `the rankings of ${mode.name}`);
  modeRatings += mode.ratings.size;
}
const differ = other.length;
console.log(
  `rating-check ${name}: ${games.length} games, ${rated} rated, ${ratings.size} players ` +
    `(${modeRatings} ratings per mode: ${modes.map((m) => `${m.ratings.size} ${m.name}`).join(', ')}) compared; ` +
    `${differ} differ`,
);
for (const line of other) console.log(`  DIFFERS: ${line}`);
process.exit(other.length > 0 ? 1 : 0);
