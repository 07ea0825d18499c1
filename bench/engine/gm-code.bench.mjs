// How long trying every game master's code takes against the game's slow check: one check with
// OpenSSL's PBKDF2 (node's crypto, the fastest way a player's laptop has), then every 4-, 6- and
// 8-digit code on 1, 8 and 16 cores at that speed; and one check in the engine's own script (the
// game page's way where WebCrypto is missing). Prints a table; asserts nothing.
//   node bench/engine/gm-code.bench.mjs [samples]
import crypto from "node:crypto";
import { EZ } from "../../tests/engine/load.mjs";

const samples = Number(process.argv[2]) || 5;
const rounds = Number(EZ.slowCheck("1", "00", undefined).split(":")[1]);
const salt = crypto.randomBytes(16);

const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const time = (f) => {
  const t = process.hrtime.bigint();
  f();
  return Number(process.hrtime.bigint() - t) / 1e6;
};
const native = median(Array.from({ length: samples }, (_, i) => time(() => crypto.pbkdf2Sync(String(100000 + i), salt, rounds, 32, "sha256"))));
const script = median(Array.from({ length: Math.min(samples, 3) }, (_, i) => time(() => EZ.slowCheck(String(100000 + i), salt.toString("hex")))));

const human = (seconds) =>
  seconds < 120 ? `${seconds.toFixed(0)} s` : seconds < 7200 ? `${(seconds / 60).toFixed(0)} min` : `${(seconds / 3600).toFixed(1)} h`;
console.log(`rounds: ${rounds}`);
console.log(`one check, OpenSSL: ${native.toFixed(1)} ms; the engine's script: ${script.toFixed(0)} ms`);
console.log("| digits | 1 core | 8 cores | 16 cores |");
console.log("|---|---|---|---|");
for (const digits of [4, 6, 8]) {
  const all = (10 ** digits * native) / 1000;
  console.log(`| ${digits} | ${human(all)} | ${human(all / 8)} | ${human(all / 16)} |`);
}
