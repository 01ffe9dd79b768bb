// The modern site's player search, measured: the size of each letter's
// index (LOGS/PLAYERS/S?.JS) and the time from a typed name to its list of
// players, as FIND.JS makes it, with the letter's index read and run from
// the disk (what a browser does with a file of its cache) and a small
// stand-in for the page's elements.
//
//   node bench/search_index.js LOGS [QUERY...]
"use strict";
const fs = require("fs");
const path = require("path");
const vm = require("vm");

const logs = process.argv[2];
const queries = process.argv.length > 3 ? process.argv.slice(3) : ["a", "is", "son", "zz", "7"];
if (!logs) {
  console.error("usage: node bench/search_index.js LOGS [QUERY...]");
  process.exit(2);
}

// The sizes.
let total = 0, largest = 0, largestName = "";
const names = fs.readdirSync(path.join(logs, "PLAYERS")).filter((n) => /^S.\.JS$/.test(n));
for (const n of names) {
  const size = fs.statSync(path.join(logs, "PLAYERS", n)).size;
  total += size;
  if (size > largest) [largest, largestName] = [size, n];
}
console.log(`indexes: ${names.length} files, ${total} bytes in all, the largest ${largestName} ` +
            `${largest} bytes`);

// A page of the elements FIND.JS touches.
function element() {
  return {
    hidden: true, textContent: "", value: "", children: [], listeners: {},
    appendChild(c) { this.children.push(c); },
    addEventListener(type, f) { this.listeners[type] = f; },
  };
}
for (const q of queries) {
  const els = { find: element(), q: element(), found: element(), findnote: element() };
  let pending = null;
  const context = {
    String, window: {},
    document: {
      getElementById: (id) => els[id],
      createElement: (tag) => (tag === "script" ? { set src(v) { pending = v; } } : element()),
      createTextNode: (t) => ({ t }),
      head: { appendChild() {} },
    },
  };
  context.window = context;
  vm.createContext(context);
  vm.runInContext(fs.readFileSync(path.join(logs, "FIND.JS"), "utf8"), context);
  const start = process.hrtime.bigint();
  els.q.value = q;
  els.q.listeners.input();
  if (pending) vm.runInContext(fs.readFileSync(path.join(logs, pending), "utf8"), context);
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  console.log(`"${q}": ${els.found.children.length} shown (${els.findnote.textContent}) ` +
              `in ${ms.toFixed(1)} ms, reading ${pending}`);
}
