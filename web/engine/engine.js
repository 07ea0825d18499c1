// Riddlehall puzzle engine: turns a room into a kit, and a kit into a game.
//
// One browser script shared by the editor and the game page (and loaded by the tests into a
// node vm context). It defines the single global EZ; everything else stays inside this function.
// Everything here is pure and deterministic: all randomness comes from the seeded generator
// (mulberry32), so the same room always gives the same kit. No clock, no DOM, no Math.random.
//
// Row shapes that pages read:
//   EZ.TYPES[key]  = { name, icon, desc, label, how }   label: the secret field's label, or null
//   EZ.THEMES[key] = { name, icon, a, b, c, soft }      (a kit's `colors` is a copy of its row)
(function () {
  "use strict";

  // ---------------------------------------------------------------- letters

  var LETTERS = "אבגדהוזחטיכלמנסעפצקרשת";
  var COLS = "אבגדהוזחטיכלמנ"; // the column names of a letter grid; no grid is wider than 14
  var MAX_GRID = COLS.length;
  var FINALS = { "ך": "כ", "ם": "מ", "ן": "נ", "ף": "פ", "ץ": "צ" };
  var TO_FINAL = { "כ": "ך", "מ": "ם", "נ": "ן", "פ": "ף", "צ": "ץ" };
  var GEM = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 200, 300, 400];

  var has = Object.prototype.hasOwnProperty;

  function own(table, key) {
    return typeof key === "string" && has.call(table, key);
  }

  // Every limit on a room that the program keeps, in one place. The editor marks what goes over
  // them, and the program refuses a kit that breaks its share of them (texts counted in characters,
  // that is code points). The kit builder itself keeps what the organizer cannot type: at most 4
  // hints, grids of at most 14 columns, instructions of one line.
  var LIMITS = {
    stations: 20,
    minutes: { min: 5, max: 180 },
    room: { title: 80, players: 80, story: 2000, goal: 600, message: 600, finalClue: 200 },
    finalLetters: 30,
    station: { title: 80, hide: 200, clue: 600, secret: 120, answer: 120, hint: 300 },
    gridLetters: 24,
    scrambleLetters: 30,
    messageLetters: 80,
    numbersWords: 40,
  };

  // Any value as text; never throws (an object without toString gives "").
  function text(v) {
    if (v === undefined || v === null) return "";
    if (typeof v === "string") return v;
    try {
      return String(v);
    } catch (e) {
      return "";
    }
  }

  function trimmed(v) {
    return text(v).trim();
  }

  // The length of a text in characters (code points), as the program counts it.
  function chars(v) {
    return Array.from(text(v)).length;
  }

  function base(ch) {
    return own(FINALS, ch) ? FINALS[ch] : ch;
  }

  // Cantillation, vowel points, dagesh, shin/sin dots, maqaf, paseq and sof pasuq: U+0591..U+05C7.
  var MARKS = /[\u0591-\u05C7]/g;

  function stripMarks(v) {
    return (v ? text(v) : "").replace(MARKS, "");
  }

  // Latin letters that have no decomposition of their own, and the Greek final sigma.
  var FOLD = {
    "ß": "ss", "æ": "ae", "œ": "oe", "ø": "o", "ł": "l", "đ": "d", "ð": "d", "þ": "th",
    "ı": "i", "ħ": "h", "ŀ": "l", "ŧ": "t", "ŋ": "n", "ĸ": "k", "ſ": "s", "ƒ": "f", "ς": "σ",
  };
  var LETTER = /\p{L}/u;
  var MARK = /\p{M}/gu;
  // The Hebrew block and Hebrew presentation forms: only the 22 letters count there, as always.
  var HEBREW = /[\u0590-\u05FF\uFB1D-\uFB4F]/;
  var TATWEEL = "\u0640";

  // A letter of a script other than Hebrew, in its comparison form: without marks (é is e, ё is е),
  // lower-cased, with the few Latin letters that do not decompose spelled out (ß is ss).
  function foldLetter(ch) {
    var out = "";
    var parts = Array.from(ch.normalize("NFKD").replace(MARK, "").toLowerCase());
    for (var i = 0; i < parts.length; i++) {
      var c = parts[i];
      if ((c >= "a" && c <= "z") || (c >= "0" && c <= "9")) out += c;
      else if (own(FOLD, c)) out += FOLD[c];
      else if (LETTER.test(c) && !HEBREW.test(c) && c !== TATWEEL) out += c;
    }
    return out;
  }

  // The comparison form of an answer: Hebrew letters in regular form, 0-9, and the letters of every
  // other script lower-cased and without marks (Latin ones folded to a-z where they have a base).
  function normalize(v) {
    var s = Array.from(stripMarks(v).toLowerCase());
    var out = "";
    for (var i = 0; i < s.length; i++) {
      var c = base(s[i]);
      if (LETTERS.indexOf(c) >= 0 || (c >= "0" && c <= "9") || (c >= "a" && c <= "z")) out += c;
      else if (c > "\u007f" && LETTER.test(c) && !HEBREW.test(c)) out += foldLetter(c);
    }
    return out;
  }

  // The Hebrew words of a text; a non-letter inside a word joins its two sides.
  function words(v) {
    var s = stripMarks(v).replace(/[^\u05D0-\u05EA\s]/g, "").trim();
    if (!s) return [];
    return s.split(/\s+/).filter(function (w) {
      return w.length > 0;
    });
  }

  function regular(word) {
    var out = "";
    for (var i = 0; i < word.length; i++) out += base(word[i]);
    return out;
  }

  // A word of one letter stays regular (כ stays כ).
  function withFinals(word) {
    var w = regular(text(word));
    if (w.length < 2) return w;
    var last = w[w.length - 1];
    return own(TO_FINAL, last) ? w.slice(0, -1) + TO_FINAL[last] : w;
  }

  function letterIndex(ch) {
    return LETTERS.indexOf(base(ch));
  }

  function atbashLetter(ch) {
    var i = letterIndex(ch);
    return i < 0 ? ch : LETTERS[21 - i];
  }

  function atbash(v) {
    return words(v)
      .map(function (w) {
        var out = "";
        for (var i = 0; i < w.length; i++) out += atbashLetter(w[i]);
        return withFinals(out);
      })
      .join(" ");
  }

  function numbers(v) {
    return words(v).map(function (w) {
      var out = [];
      for (var i = 0; i < w.length; i++) out.push(letterIndex(w[i]) + 1);
      return out;
    });
  }

  function gematria(v) {
    var sum = 0;
    words(v).forEach(function (w) {
      for (var i = 0; i < w.length; i++) sum += GEM[letterIndex(w[i])];
    });
    return sum;
  }

  // Running letter counts at the end of each word, without the last one.
  function wordBreaks(v) {
    var out = [];
    var count = 0;
    words(v).forEach(function (w) {
      count += w.length;
      out.push(count);
    });
    out.pop();
    return out;
  }

  // Reversed by code points, so that a character outside the basic plane stays whole.
  function reverse(v) {
    return Array.from(stripMarks(v)).reverse().join("");
  }

  // ---------------------------------------------------------------- randomness

  function toSeed(seed) {
    try {
      return seed >>> 0; // what the browser does: modulo 2^32, not-a-number gives 0
    } catch (e) {
      return 0; // symbols and big integers cannot be shifted
    }
  }

  // mulberry32, in its published form. Seeds 0 and 1 give the same sequence.
  function rng(seed) {
    var a = toSeed(seed) || 1;
    return function () {
      var t = (a = (a + 0x6d2b79f5) | 0);
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
  }

  function generator(next) {
    return typeof next === "function" ? next : rng(1);
  }

  // Fisher-Yates from the end, on a copy: n entries use exactly n - 1 numbers.
  function shuffle(list, next) {
    var a = Array.prototype.slice.call(list);
    for (var i = a.length - 1; i > 0; i--) {
      var j = Math.floor(next() * (i + 1));
      var t = a[i];
      a[i] = a[j];
      a[j] = t;
    }
    return a;
  }

  // ---------------------------------------------------------------- puzzles

  function scrambleWord(word, next) {
    var w = regular(word);
    var letters = w.split("");
    var same = letters.every(function (c) {
      return c === letters[0];
    });
    if (letters.length < 2 || same) return w;
    var mixed = w;
    for (var tries = 0; tries < 30; tries++) {
      mixed = shuffle(letters, next).join("");
      if (mixed !== w) break;
    }
    return mixed;
  }

  function scramble(v, next) {
    next = generator(next);
    return words(v)
      .map(function (w) {
        return scrambleWord(w, next);
      })
      .join(" ");
  }

  function gridSize(size) {
    var n = Math.floor(Number(size));
    if (!(n >= 1)) return 1;
    return Math.min(n, MAX_GRID);
  }

  function grid(v, size, next) {
    next = generator(next);
    size = gridSize(size);
    var hidden = regular(words(v).join("")).split("");
    var cells = [];
    var spots = [];
    for (var r = 0; r < size; r++) {
      var row = [];
      for (var c = 0; c < size; c++) {
        row.push(LETTERS[Math.floor(next() * 22)]);
        spots.push([r, c]);
      }
      cells.push(row);
    }
    spots = shuffle(spots, next);
    var coords = hidden.map(function (letter, i) {
      var at = spots[i % spots.length];
      cells[at[0]][at[1]] = letter;
      return COLS[at[1]] + String(at[0] + 1);
    });
    return {
      size: size,
      cells: cells,
      cols: COLS.slice(0, size).split(""),
      coords: coords,
      breaks: wordBreaks(v),
    };
  }

  // ---------------------------------------------------------------- tables

  var TYPES = {
    question: {
      name: "שאלה או חידה",
      icon: "❓",
      desc: "שואלים שאלה, והתשובה היא הקוד.",
      label: null,
      how: "ענו על השאלה. התשובה היא הקוד.",
    },
    scramble: {
      name: "אותיות מבולבלות",
      icon: "🔀",
      desc: "האותיות של המילה מעורבבות, וצריך לסדר אותן.",
      label: "המילה לערבב",
      how: "סדרו את האותיות, ותגלו את המילה.",
    },
    atbash: {
      name: "צופן אתב\"ש",
      icon: "🔐",
      desc: "כל אות מתחלפת באות שמולה: א↔ת, ב↔ש, ג↔ר...",
      label: "ההודעה הסודית",
      how: "פענחו את ההודעה בצופן אתב\"ש: א↔ת, ב↔ש, ג↔ר, ד↔ק וכן הלאה.",
    },
    numbers: {
      name: "צופן מספרים",
      icon: "🔢",
      desc: "כל אות היא מספר: א=1, ב=2 ... ת=22.",
      label: "ההודעה הסודית",
      how: "כל מספר הוא אות: א=1, ב=2, ג=3 ... ת=22. הקו המפריד הוא רווח בין מילים.",
    },
    gematria: {
      name: "גימטריה",
      icon: "🧮",
      desc: "מגלים מילה, ומחשבים את הגימטריה שלה. התוצאה היא הקוד.",
      label: "המילה שמחשבים",
      how: "גלו את המילה, וחשבו את הגימטריה שלה (א=1 ... י=10, כ=20 ... ת=400). התוצאה היא הקוד.",
    },
    grid: {
      name: "לוח אותיות נסתרות",
      icon: "🔠",
      desc: "לוח של אותיות, ורשימת משבצות שמסתירות את התשובה.",
      label: "המילה להסתיר",
      how: "כל משבצת ברשימה היא עמודה (אות, מימין) ושורה (מספר). אספו את האותיות לפי הסדר.",
    },
    mirror: {
      name: "כתב ראי",
      icon: "🪞",
      desc: "ההודעה כתובה הפוך, כמו במראה.",
      label: "ההודעה הסודית",
      how: "ההודעה כתובה בכתב ראי. נסו לקרוא אותה, ומראה קטנה יכולה לעזור.",
    },
  };

  var TYPE_ORDER = ["question", "scramble", "atbash", "numbers", "gematria", "grid", "mirror"];

  var THEMES = {
    chanukah: { name: "חנוכה", icon: "🕎", a: "#1d4fb8", b: "#0b1d49", c: "#f0c04f", soft: "#eaf0ff" },
    detective: { name: "תעלומה בלשית", icon: "🔍", a: "#3b5b45", b: "#14241a", c: "#e7c66a", soft: "#eef5ef" },
    treasure: { name: "מסע אל האוצר", icon: "🗺️", a: "#9a5b1e", b: "#3a2210", c: "#f2c14e", soft: "#fbf1e2" },
    time: { name: "מסע בזמן", icon: "⏳", a: "#5b3fa8", b: "#1d1240", c: "#f0c04f", soft: "#f1edfb" },
    space: { name: "משימה בחלל", icon: "🚀", a: "#14708a", b: "#06222c", c: "#ffd166", soft: "#e8f6f9" },
  };

  // The stations whose players need a key card, and the card they need.
  var KEY_OF = { atbash: "atbash", numbers: "numbers", gematria: "gematria" };

  // ---------------------------------------------------------------- stations

  function typeRow(type) {
    return own(TYPES, type) ? TYPES[type] : TYPES.question;
  }

  function hasSecret(type) {
    return own(TYPES, type) && TYPES[type].label !== null;
  }

  function answerOf(st) {
    st = st || {};
    var type = st.type;
    if (type === "gematria") return String(gematria(st.secret));
    var answer = trimmed(st.answer);
    if (!answer && hasSecret(type)) answer = words(st.secret).join(" ");
    return answer;
  }

  // "" when the station is complete, else one sentence that says what it still lacks or what is
  // too long. Every limit the program keeps on a kit station is tested here, so that a station the
  // editor calls ready is never refused later.
  function check(st) {
    st = st || {};
    var type = st.type;
    if (!own(TYPES, type)) return "בחרו סוג חידה";
    var secret = words(st.secret);
    if (hasSecret(type) && secret.length === 0) return "כתבו את " + TYPES[type].label + " (באותיות עבריות)";
    if (type === "question" && !trimmed(st.clue)) return "כתבו את השאלה";
    if (type !== "gematria" && !normalize(answerOf(st))) return "כתבו את התשובה";
    var n = secret.join("").length;
    if (type === "grid" && n > LIMITS.gridLetters) return "בלוח אותיות אפשר להסתיר עד " + LIMITS.gridLetters + " אותיות";
    if (type === "scramble" && n > LIMITS.scrambleLetters) return "אפשר לערבב עד " + LIMITS.scrambleLetters + " אותיות";
    if ((type === "atbash" || type === "numbers" || type === "mirror") && n > LIMITS.messageLetters)
      return "ההודעה ארוכה מדי (עד " + LIMITS.messageLetters + " אותיות)";
    if (type === "numbers" && secret.length > LIMITS.numbersWords) return "ההודעה ארוכה מדי (עד " + LIMITS.numbersWords + " מילים)";
    return tooLong(st);
  }

  // The station's own texts against their limits, counted in characters as the program counts them.
  function tooLong(st) {
    var max = LIMITS.station;
    var type = st.type;
    var over = function (v, limit) {
      return chars(trimmed(v)) > limit;
    };
    if (over(st.title, max.title)) return "כותרת התחנה ארוכה מ-" + max.title + " תווים";
    if (over(st.hide, max.hide)) return "מקום ההחבאה ארוך מ-" + max.hide + " תווים";
    if (over(st.clue, max.clue))
      return (type === "question" ? "השאלה ארוכה" : "השאלה או הרמז שמעל החידה ארוכים") + " מ-" + max.clue + " תווים";
    if (hasSecret(type) && over(st.secret, max.secret)) return TYPES[type].label + " ארוכה מ-" + max.secret + " תווים";
    if (over(answerOf(st), max.answer)) return "התשובה ארוכה מ-" + max.answer + " תווים";
    var hints = Array.isArray(st.hints) ? st.hints : [];
    for (var i = 0; i < hints.length; i++) {
      if (over(hints[i], max.hint)) return "רמז " + (i + 1) + " ארוך מ-" + max.hint + " תווים";
    }
    return "";
  }

  // What is wrong with the room's own members (not its stations), each as { field, text }, where
  // field is the room member: texts over their limits, a final word of too many letters, too many
  // stations. Empty when nothing is.
  function roomCheck(room) {
    room = room && typeof room === "object" ? room : {};
    var out = [];
    var max = LIMITS.room;
    var texts = [
      ["title", "שם החדר ארוך"],
      ["players", "השדה \"למי\" ארוך"],
      ["story", "סיפור הפתיחה ארוך"],
      ["goal", "המשימה ארוכה"],
      ["message", "הודעת הניצחון ארוכה"],
    ];
    texts.forEach(function (t) {
      if (chars(trimmed(room[t[0]])) > max[t[0]]) out.push({ field: t[0], text: t[1] + " מ-" + max[t[0]] + " תווים" });
    });
    if (finalLetters(room.finalWord) > LIMITS.finalLetters)
      out.push({ field: "finalWord", text: "המילה הסודית ארוכה מ-" + LIMITS.finalLetters + " אותיות" });
    if (chars(trimmed(room.finalClue)) > max.finalClue)
      out.push({ field: "finalClue", text: "הרמז למילה ארוך מ-" + max.finalClue + " תווים" });
    var list = Array.isArray(room.stations) ? room.stations : [];
    if (list.length > LIMITS.stations) out.push({ field: "stations", text: "בחדר יש יותר מ-" + LIMITS.stations + " תחנות" });
    return out;
  }

  function finalLetters(v) {
    return words(v).join("").length;
  }

  // The organizer's own hints first, then the type's hint and the first letter; at most 4.
  function autoHints(st, answer) {
    var type = st.type;
    var out = (Array.isArray(st.hints) ? st.hints : [])
      .map(trimmed)
      .filter(function (h) {
        return h.length > 0;
      });
    var first = Array.from(normalize(answer))[0] || "";
    var secret = words(st.secret);
    if (type === "scramble") {
      var letter = secret.length ? base(secret[0][0]) : withFinals(first);
      out.push("המילה מתחילה באות " + letter + ".");
    } else if (type === "atbash") {
      out.push("א הופכת ל-ת, ת הופכת ל-א. ב הופכת ל-ש, ש הופכת ל-ב. כך כל האותיות.");
    } else if (type === "numbers") {
      out.push("השתמשו בכרטיס המפתח: לכל אות יש מספר. 1 הוא א, 22 הוא ת.");
    } else if (type === "gematria") {
      out.push("המילה היא \"" + secret.join(" ") + "\". עכשיו רק לחבר את ערכי האותיות.");
    } else if (type === "grid") {
      out.push("התחילו מהמשבצת הראשונה ברשימה: " + "מחפשים את העמודה למעלה ואת השורה בצד.");
    } else if (type === "mirror") {
      out.push("החזיקו את הדף מול מראה, או קראו כל מילה מהסוף להתחלה.");
    }
    if (type !== "gematria" && type !== "scramble" && first) out.push("התשובה מתחילה ב-" + first + ".");
    return out.slice(0, 4);
  }

  // The puzzle to draw. Only the scramble and grid puzzles draw from the generator.
  function showOf(type, secret, gridBase, next) {
    if (type === "scramble") return { kind: "scramble", text: scramble(secret, next) };
    if (type === "atbash") return { kind: "cipher", text: atbash(secret) };
    if (type === "numbers") return { kind: "numbers", groups: numbers(secret) };
    if (type === "grid") {
      var hidden = words(secret).join("").length;
      var size = Math.max(gridBase, Math.ceil(Math.sqrt(2 * hidden)));
      return { kind: "grid", grid: grid(secret, size, next) };
    }
    if (type === "mirror") {
      var line = words(secret).map(withFinals).join(" ");
      return { kind: "mirror", text: line, reversed: reverse(line) };
    }
    return { kind: "none" };
  }

  // ---------------------------------------------------------------- the kit

  function minutesOf(v) {
    var m;
    try {
      m = Number(v);
    } catch (e) {
      m = NaN;
    }
    if (!m || m !== m) return 45;
    // a kit carries whole minutes: a typed 7.5 must not make every output refuse the room
    m = Math.round(m);
    return Math.min(LIMITS.minutes.max, Math.max(LIMITS.minutes.min, m));
  }

  function build(room) {
    room = room && typeof room === "object" ? room : {};
    var next = rng(room.seed || 1);
    var level = room.level === undefined || room.level === null || room.level === "" ? "medium" : text(room.level);
    var gridBase = level === "easy" ? 5 : level === "hard" ? 8 : 6;
    var list = Array.isArray(room.stations) ? room.stations : [];

    var stations = list.map(function (src, i) {
      var st = src && typeof src === "object" ? src : {};
      var type = text(st.type);
      var row = typeRow(type);
      var answer = answerOf(st);
      var n = i + 1;
      var show = own(TYPES, type) ? showOf(type, st.secret, gridBase, next) : { kind: "none" };
      return {
        n: n,
        type: type,
        typeName: row.name,
        icon: row.icon,
        title: trimmed(st.title) || "תחנה " + n,
        how: row.how,
        clue: trimmed(st.clue),
        show: show,
        key: own(KEY_OF, type) ? KEY_OF[type] : "",
        answer: answer,
        numeric: /^[0-9]+$/.test(normalize(answer)),
        hints: autoHints(st, answer),
        hide: trimmed(st.hide),
        piece: [],
        problem: check(st),
      };
    });

    // The final word's letters are mixed after every station, then dealt in runs.
    var finalWords = words(room.finalWord);
    var letters = shuffle(regular(finalWords.join("")).split(""), next);
    var S = stations.length;
    var L = letters.length;
    if (S > 0) {
      letters.forEach(function (letter, i) {
        stations[Math.floor((i * S) / L)].piece.push(letter);
      });
    }

    var theme = own(THEMES, room.theme) ? room.theme : "chanukah";
    var row = THEMES[theme];
    var keys = { atbash: false, numbers: false, gematria: false, grid: false };
    var problems = 0;
    stations.forEach(function (st) {
      if (st.key) keys[st.key] = true;
      if (st.type === "grid") keys.grid = true;
      if (st.problem) problems++;
    });

    return {
      title: trimmed(room.title) || "חדר בריחה",
      theme: theme,
      colors: { name: row.name, icon: row.icon, a: row.a, b: row.b, c: row.c, soft: row.soft },
      level: level,
      story: trimmed(room.story),
      goal: trimmed(room.goal),
      minutes: minutesOf(room.minutes),
      players: trimmed(room.players),
      stations: stations,
      final: L > 0 ? { letters: letters, word: finalWords.join(" "), clue: trimmed(room.finalClue) } : null,
      message: trimmed(room.message) || "כל הכבוד! הצלחתם לברוח!",
      keys: keys,
      problems: problems,
    };
  }

  // ---------------------------------------------------------------- answer check and veil

  var CHECK_SEED = 613;
  var VEIL = [0x5a, 0xc3, 0x17, 0x8e, 0x3d, 0xb1, 0x66];

  // cyrb53, in its published form, over UTF-16 code units; 53 bits written in base 36.
  function hash(v) {
    var s = text(v);
    var h1 = 0xdeadbeef ^ CHECK_SEED;
    var h2 = 0x41c6ce57 ^ CHECK_SEED;
    for (var i = 0; i < s.length; i++) {
      var ch = s.charCodeAt(i);
      h1 = Math.imul(h1 ^ ch, 2654435761);
      h2 = Math.imul(h2 ^ ch, 1597334677);
    }
    h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507);
    h1 ^= Math.imul(h2 ^ (h2 >>> 13), 3266489909);
    h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507);
    h2 ^= Math.imul(h1 ^ (h1 >>> 13), 3266489909);
    return (4294967296 * (2097151 & h2) + (h1 >>> 0)).toString(36);
  }

  function matches(input, check) {
    return typeof check === "string" && hash(normalize(input)) === check;
  }

  // UTF-8 by hand: a vm context and older pages have no TextEncoder. A lone surrogate
  // becomes U+FFFD, as the browser's encoder does.
  function utf8(s) {
    var out = [];
    for (var i = 0; i < s.length; i++) {
      var c = s.charCodeAt(i);
      if (c >= 0xd800 && c <= 0xdbff && i + 1 < s.length) {
        var d = s.charCodeAt(i + 1);
        if (d >= 0xdc00 && d <= 0xdfff) {
          c = 0x10000 + ((c - 0xd800) << 10) + (d - 0xdc00);
          i++;
        }
      }
      if (c >= 0xd800 && c <= 0xdfff) c = 0xfffd;
      if (c < 0x80) out.push(c);
      else if (c < 0x800) out.push(0xc0 | (c >> 6), 0x80 | (c & 63));
      else if (c < 0x10000) out.push(0xe0 | (c >> 12), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
      else out.push(0xf0 | (c >> 18), 0x80 | ((c >> 12) & 63), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
    }
    return out;
  }

  // Reads UTF-8; a malformed sequence gives one U+FFFD and reading goes on after its first byte.
  function fromUtf8(bytes) {
    var out = "";
    var i = 0;
    while (i < bytes.length) {
      var b = bytes[i];
      var need = b < 0x80 ? 0 : b >= 0xc2 && b <= 0xdf ? 1 : b >= 0xe0 && b <= 0xef ? 2 : b >= 0xf0 && b <= 0xf4 ? 3 : -1;
      var cp = need === 0 ? b : need === 1 ? b & 31 : need === 2 ? b & 15 : b & 7;
      var ok = need >= 0 && i + need < bytes.length;
      for (var k = 1; ok && k <= need; k++) {
        var cont = bytes[i + k];
        if ((cont & 0xc0) !== 0x80) ok = false;
        else cp = (cp << 6) | (cont & 63);
      }
      if (ok && ((need === 2 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) || (need === 3 && (cp < 0x10000 || cp > 0x10ffff)))) ok = false;
      if (!ok) {
        out += "\ufffd";
        i++;
        continue;
      }
      out += String.fromCodePoint(cp);
      i += need + 1;
    }
    return out;
  }

  var B64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

  function veil(bytes) {
    return bytes.map(function (b, i) {
      return b ^ VEIL[i % VEIL.length];
    });
  }

  // The light veil of hints and solutions in a game: UTF-8, xor with the veil bytes, Base64.
  function hide(v) {
    var bytes = veil(utf8(text(v)));
    var out = "";
    for (var i = 0; i < bytes.length; i += 3) {
      var n = (bytes[i] << 16) | ((bytes[i + 1] || 0) << 8) | (bytes[i + 2] || 0);
      out += B64[(n >> 18) & 63] + B64[(n >> 12) & 63];
      out += i + 1 < bytes.length ? B64[(n >> 6) & 63] : "=";
      out += i + 2 < bytes.length ? B64[n & 63] : "=";
    }
    return out;
  }

  // Characters outside the Base64 alphabet (line breaks, padding) are skipped.
  function unhide(v) {
    var s = text(v);
    var bytes = [];
    var acc = 0;
    var bits = 0;
    for (var i = 0; i < s.length; i++) {
      var d = B64.indexOf(s[i]);
      if (d < 0) continue;
      acc = ((acc << 6) | d) & 0xffffff;
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        bytes.push((acc >> bits) & 255);
      }
    }
    return fromUtf8(veil(bytes));
  }

  // ---------------------------------------------------------------- the game

  // The kit as players may see it: answers only as checks, hints and solutions veiled.
  function game(kit) {
    var g = JSON.parse(JSON.stringify(kit === undefined ? null : kit));
    if (!g || typeof g !== "object") return g;
    if (Array.isArray(g.stations)) {
      g.stations.forEach(function (st) {
        if (!st || typeof st !== "object") return;
        var answer = text(st.answer);
        st.check = hash(normalize(answer));
        st.reveal = hide(answer);
        st.hints = (Array.isArray(st.hints) ? st.hints : []).map(hide);
        delete st.answer;
        delete st.hide;
        delete st.problem;
      });
    }
    if (g.final && typeof g.final === "object") {
      var word = text(g.final.word);
      g.final.check = hash(normalize(word));
      g.final.reveal = hide(word);
      delete g.final.word;
    }
    return g;
  }

  // ---------------------------------------------------------------- the sample room

  var SAMPLE_SEED = 57850;

  function sample() {
    function station(type, title, clue, secret, answer, hint, where) {
      return { type: type, title: title, clue: clue, secret: secret, answer: answer, hints: [hint, ""], hide: where };
    }
    return {
      title: "הסוד של פך השמן",
      theme: "chanukah",
      level: "medium",
      minutes: 45,
      players: "",
      story:
        "השנה היא ג' אלפים תקכ\"ב. היוונים טימאו את כל השמן שבבית המקדש, אבל לפי השמועה, הכהן הגדול החביא פך שמן אחד עם חותמו. הוא השאיר אחריו חידות בדרך, כדי שרק מי שבאמת אכפת לו ימצא אותו.",
      goal: "יש לכם 45 דקות לפתור את כל החידות, לאסוף את האותיות הסודיות ולמצוא את פך השמן לפני שהיוונים יגיעו!",
      finalWord: "נס גדול",
      finalClue: "מה היה שם?",
      message: "מצאתם את פך השמן! המנורה דולקת שוב. חג חנוכה שמח!",
      seed: SAMPLE_SEED,
      stations: [
        station("scramble", "מי ניצחו?", "המעטים שניצחו את הרבים", "מכבים", "", "יהודה היה אחד מהם.", "מתחת לשטיח"),
        station("atbash", "פתק בארכיון", "", "פך שמן", "", "", "בתוך הספר הכי גבוה במדף"),
        station("numbers", "העיר של מתתיהו", "", "מודיעין", "", "", "מאחורי השעון"),
        station("gematria", "המספר של החג", "איך קוראים לחג שלנו?", "חנוכה", "", "", "בקופסת הסביבונים"),
        station("grid", "המשבצות הסודיות", "", "שמן זית", "", "", "מתחת לכרית"),
        station(
          "question",
          "החשבון האחרון",
          "כמה נרות מדליקים בכל שמונת ימי החנוכה ביחד, בלי השמש?",
          "",
          "36",
          "ביום הראשון 1, בשני 2, בשלישי 3...",
          "ליד המנורה"
        ),
      ],
    };
  }

  // ---------------------------------------------------------------- export

  function freeze(v) {
    if (v && typeof v === "object") {
      Object.keys(v).forEach(function (k) {
        freeze(v[k]);
      });
      Object.freeze(v);
    }
    return v;
  }

  globalThis.EZ = Object.freeze({
    LETTERS: LETTERS,
    GEM: freeze(GEM),
    TYPES: freeze(TYPES),
    TYPE_ORDER: freeze(TYPE_ORDER),
    THEMES: freeze(THEMES),
    LIMITS: freeze(LIMITS),
    normalize: normalize,
    words: words,
    withFinals: withFinals,
    atbash: atbash,
    numbers: numbers,
    gematria: gematria,
    rng: rng,
    scramble: scramble,
    grid: grid,
    reverse: reverse,
    check: check,
    roomCheck: roomCheck,
    chars: chars,
    answerOf: answerOf,
    build: build,
    game: game,
    matches: matches,
    unhide: unhide,
    hash: hash,
    sample: sample,
  });
})();
