// Riddlehall puzzle engine: turns a room into a kit, and a kit into a game.
//
// One browser script shared by the editor and the game page (and loaded by the tests into a
// node vm context). It defines the single global EZ; everything else stays inside this function.
// Everything here is pure and deterministic: all randomness comes from the seeded generator
// (mulberry32), so the same room always gives the same kit. No clock, no DOM, no Math.random.
//
// Row shapes that pages read:
//   EZ.TYPES[key]  = { name, icon, desc, label, how }   label: the secret field's label, or null
//                    A type may also carry its own rules, so that a kind is one entry of the table:
//                      show(st, ctx)   the station's drawing { kind, ... } as plain JSON; ctx is
//                                      { secret: the secret's words, level, seed, n, theme, rng },
//                                      rng a generator of the station's own, so that a kind never moves
//                                      what other stations draw
//                      check(st, secretWords)           "" or what to fix, after the common checks
//                      hint(st, secretWords, answer)    the type's automatic hint, or ""
//                      answer(st, secretWords)          the answer when the type derives it
//                      key                              the key card this type's players need
//   EZ.THEMES[key] = { name, icon, a, b, c, soft }      (a kit's `colors` is a copy of its row)
//   EZ.LOCKS[i]    = { key, name }                      how players answer: typed, or a lock
//   EZ.ARROWS[i]   = { key, sign, name }                the moves of a direction lock
//   EZ.COLORS[i]   = { key, name, hex }                 the colours of a colour lock
//
// A kit carries the members of the newer settings (more answers, locks, the game master's code,
// teams, next-envelope cards) only when the room uses them, so that every other room gives the
// very kit and game it always gave.
(function () {
  "use strict";

  // The printed kit's texts (web/engine/texts.json), which the program hands this script as
  // globalThis.EZ_TEXTS and which it takes in as EZ.TEXTS; the Word kit reads the same table, so
  // that print and Word say the same.
  var given = globalThis.EZ_TEXTS;
  delete globalThis.EZ_TEXTS;
  var TEXTS = typeof given === "object" && given !== null ? JSON.parse(JSON.stringify(given)) : { kit: {} };
  var KIT_TEXTS = TEXTS.kit && typeof TEXTS.kit === "object" ? TEXTS.kit : {};

  // The kit text `key` ("group.key" for a text of a group) with each {name} replaced by its value.
  function say(key, values) {
    var path = String(key).split(".");
    var t = KIT_TEXTS;
    for (var i = 0; i < path.length && t !== undefined && t !== null; i++) t = has.call(t, path[i]) ? t[path[i]] : undefined;
    if (typeof t !== "string") return "";
    var v = values && typeof values === "object" ? values : {};
    return t.replace(/\{([a-z]+)\}/gi, function (m, name) {
      return has.call(v, name) ? String(v[name]) : m;
    });
  }

  // ---------------------------------------------------------------- letters

  // the 22 letters in alphabet order and their gematria values, from the kit texts table
  var ALPHABET = TEXTS.letters && typeof TEXTS.letters === "object" ? TEXTS.letters : {};
  var LETTERS = typeof ALPHABET.alphabet === "string" ? ALPHABET.alphabet : "";
  var COLS = "אבגדהוזחטיכלמנ"; // the column names of a letter grid; no grid is wider than 14
  var MAX_GRID = COLS.length;
  var FINALS = { "ך": "כ", "ם": "מ", "ן": "נ", "ף": "פ", "ץ": "צ" };
  var TO_FINAL = { "כ": "ך", "מ": "ם", "נ": "ן", "פ": "ף", "צ": "ץ" };
  var GEM = Array.isArray(ALPHABET.gematria) ? ALPHABET.gematria.slice() : [];

  var has = Object.prototype.hasOwnProperty;

  function own(table, key) {
    return typeof key === "string" && has.call(table, key);
  }

  // Every limit on a room that the program keeps, in one place: the kit texts table's "limits",
  // which the program reads too. The editor marks what goes over them, and the program refuses a
  // kit that breaks its share of them (texts counted in characters, that is code points). The kit
  // builder itself keeps what the organizer cannot type: at most 4 hints, grids of at most 14
  // columns, instructions of one line.
  var LIMITS = TEXTS.limits && typeof TEXTS.limits === "object" ? TEXTS.limits : {};
  delete LIMITS.about;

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

  // ---------------------------------------------------------------- the classic ciphers

  // Morse, Braille, the shift cipher and the symbol cipher: each one row of TYPES with its own
  // drawing, checks and hint. Their tables are EZ.CIPHERS, which the drawing script reads for the
  // key cards, so that a puzzle and its key card never disagree.

  // Hebrew Morse code: "." a dot, "-" a dash, in sending order. A final letter sends as its base.
  var MORSE = {
    "א": ".-", "ב": "-...", "ג": "--.", "ד": "-..", "ה": "---", "ו": ".", "ז": "--..", "ח": "....",
    "ט": "..-", "י": "..", "כ": "-.-", "ל": ".-..", "מ": "--", "נ": "-.", "ס": "-.-.", "ע": ".---",
    "פ": ".--.", "צ": ".--", "ק": "--.-", "ר": ".-.", "ש": "...", "ת": "-",
  };

  // Hebrew Braille: the raised dots of each six-dot cell (1-2-3 down the left column, 4-5-6 down
  // the right). Unpointed text takes the plain cells of ב, כ and פ (bet, kaf and pe), shin for ש and
  // tav for ת; final kaf has a cell of its own, the other final letters write as their base.
  var BRAILLE = {
    "א": "1", "ב": "12", "ג": "1245", "ד": "145", "ה": "125", "ו": "2456", "ז": "1356", "ח": "1346",
    "ט": "2345", "י": "245", "כ": "13", "ל": "123", "מ": "134", "נ": "1345", "ס": "234", "ע": "1246",
    "פ": "1234", "צ": "2346", "ק": "12345", "ר": "1235", "ש": "146", "ת": "1456", "ך": "12356",
  };

  // The symbol cipher's key: two three-by-three grids (the second with a dot in every cell) and an X,
  // filled with the letters in reading order (each row from the right). A letter's symbol is the
  // outline of its cell. Entry i is letter i's place: { grid: 0, 1 or 2 (the X), cell }, where a
  // grid cell counts row by row from the top right and the X's wedges go top, right, left, bottom.
  var SYMBOLS = [];
  for (var sym = 0; sym < 22; sym++) SYMBOLS.push(sym < 18 ? { grid: sym < 9 ? 0 : 1, cell: sym % 9 } : { grid: 2, cell: sym - 18 });

  var SHIFT_LIMIT = 80;
  var DRAWN_LIMIT = 40; // Morse, Braille and symbols take a line of drawing for every few letters

  var CIPHERS = { morse: MORSE, braille: BRAILLE, symbols: SYMBOLS };

  // The letters and digits of the secret that are not Hebrew letters, each once, in order: the
  // ciphers below write Hebrew letters only, and would drop these without a word.
  var FOREIGN = /[\p{L}\p{N}]/u;
  function foreignIn(v) {
    var out = [];
    Array.from(stripMarks(v)).forEach(function (c) {
      if (/[\u05D0-\u05EA]/.test(c) || !FOREIGN.test(c) || out.indexOf(c) >= 0) return;
      out.push(c);
    });
    return out;
  }

  // The common checks of a classic cipher: Hebrew letters only, and no more than `limit` of them.
  function cipherCheck(st, secret, limit, what) {
    var foreign = foreignIn(st.secret);
    if (foreign.length)
      return "ב" + what + " כותבים רק אותיות עבריות: מחקו את " + foreign.slice(0, 5).join(" ") + (foreign.length > 5 ? " ועוד" : "");
    var n = secret.join("").length;
    if (n > limit) return "ב" + what + " אפשר לכתוב עד " + limit + " אותיות (עכשיו " + n + ")";
    return "";
  }

  function morse(secret) {
    return secret.map(function (w) {
      return Array.from(w).map(function (c) {
        return MORSE[base(c)];
      });
    });
  }

  function braille(secret) {
    return secret.map(function (w) {
      return Array.from(w).map(function (c) {
        return own(BRAILLE, c) ? BRAILLE[c] : BRAILLE[base(c)];
      });
    });
  }

  // The station's shift as the organizer wrote it: a whole number, NaN when it is not one, or 0 when
  // the field is empty (the seed picks).
  function shiftOf(st) {
    var v = trimmed(st && st.shift);
    if (!v) return 0;
    var n = /^[0-9]+$/.test(v) ? Number(v) : NaN;
    return n >= 1 && n <= 21 ? n : NaN;
  }

  function shiftWord(w, k) {
    return Array.from(w)
      .map(function (c) {
        return LETTERS[(letterIndex(c) + k) % 22];
      })
      .join("");
  }

  function symbols(secret) {
    return secret.map(function (w) {
      return Array.from(w).map(letterIndex);
    });
  }

  TYPES.morse = {
    name: "קוד מורס",
    icon: "📡",
    desc: "ההודעה כתובה בנקודות ובקווים של קוד מורס העברי. בכרטיס המפתח יש את הטבלה.",
    label: "ההודעה הסודית",
    how: "כל קבוצה של נקודות וקווים היא אות. מצאו כל קבוצה בטבלת המורס, וקראו את האותיות מימין לשמאל.",
    key: "morse",
    show: function (st, ctx) {
      return { kind: "morse", code: morse(ctx.secret) };
    },
    check: function (st, secret) {
      return cipherCheck(st, secret, DRAWN_LIMIT, "קוד מורס");
    },
    hint: function () {
      return "נקודה היא צליל קצר וקו הוא צליל ארוך. כל קבוצה במסגרת היא אות: השוו את הנקודות והקווים שלה לטבלה שבכרטיס המפתח.";
    },
  };

  TYPES.braille = {
    name: "כתב ברייל",
    icon: "👆",
    desc: "ההודעה כתובה בתאים של כתב ברייל העברי, בגודל אמיתי. אפשר גם להבליט אותה ולמשש.",
    label: "ההודעה הסודית",
    how: "כל תא של שש נקודות הוא אות. בברייל קוראים משמאל לימין: מצאו כל תא בטבלה שבכרטיס המפתח.",
    key: "braille",
    show: function (st, ctx) {
      return { kind: "braille", cells: braille(ctx.secret) };
    },
    check: function (st, secret) {
      return cipherCheck(st, secret, DRAWN_LIMIT, "כתב ברייל");
    },
    hint: function () {
      return "קוראים משמאל לימין. בכל תא יש שני טורים של שלוש נקודות: תא עם נקודה אחת למעלה משמאל הוא א.";
    },
  };

  TYPES.shift = {
    name: "צופן הזזה",
    icon: "🎡",
    desc: "כל אות זזה באלף-בית מספר קבוע של מקומות. בכרטיס המפתח יש גלגל פענוח לגזירה.",
    label: "ההודעה הסודית",
    how: "כל אות זזה קדימה באלף-בית. סובבו את הגלגל הקטן לפי המפתח, מצאו כל אות בגלגל הגדול וקראו את האות שמולה בגלגל הקטן.",
    key: "shift",
    show: function (st, ctx) {
      var k = shiftOf(st);
      if (!(k >= 1)) k = 1 + Math.floor(ctx.rng() * 21);
      return {
        kind: "shift",
        text: ctx.secret
          .map(function (w) {
            return shiftWord(w, k);
          })
          .join(" "),
        shift: k,
        line: "המפתח: " + k + ". שימו את ה-\u2060א של הגלגל הקטן מול ה-\u2060" + LETTERS[k] + " של הגלגל הגדול.",
      };
    },
    check: function (st, secret) {
      if (shiftOf(st) !== shiftOf(st)) return "מספר ההזזה הוא מספר שלם בין 1 ל-21, או ריק כדי שהתוכנה תבחר";
      return cipherCheck(st, secret, SHIFT_LIMIT, "צופן הזזה");
    },
    hint: function (st, secret) {
      var k = shiftOf(st);
      if (!(k >= 1)) return "מצאו את המפתח ליד ההודעה, וסובבו את הגלגל הקטן כך שה-א שלו תעמוד מול אות המפתח.";
      return "כל אות זזה " + k + " מקומות קדימה, ולכן " + LETTERS[k] + " בהודעה היא בעצם א. זזים " + k + " מקומות אחורה בכל אות.";
    },
  };

  TYPES.symbols = {
    name: "צופן סימנים",
    icon: "🔣",
    desc: "כל אות היא סימן: צורת המשבצת שלה בלוח של האותיות. בכרטיס המפתח יש את הלוח.",
    label: "ההודעה הסודית",
    how: "כל סימן הוא צורת המשבצת של אות בלוח שבכרטיס המפתח, ונקודה בסימן שייכת ללוח השני. קראו את הסימנים מימין לשמאל.",
    key: "symbols",
    show: function (st, ctx) {
      return { kind: "symbols", signs: symbols(ctx.secret) };
    },
    check: function (st, secret) {
      return cipherCheck(st, secret, DRAWN_LIMIT, "צופן סימנים");
    },
    hint: function () {
      return "סימן בלי נקודה הוא מהלוח הראשון, סימן עם נקודה מהלוח השני, וסימן בצורת חץ מה-X.";
    },
  };

  TYPE_ORDER.push("morse", "braille", "shift", "symbols");

  var THEMES = {
    chanukah: { name: "חנוכה", icon: "🕎", a: "#1d4fb8", b: "#0b1d49", c: "#f0c04f", soft: "#eaf0ff" },
    detective: { name: "תעלומה בלשית", icon: "🔍", a: "#3b5b45", b: "#14241a", c: "#e7c66a", soft: "#eef5ef" },
    treasure: { name: "מסע אל האוצר", icon: "🗺️", a: "#9a5b1e", b: "#3a2210", c: "#f2c14e", soft: "#fbf1e2" },
    time: { name: "מסע בזמן", icon: "⏳", a: "#5b3fa8", b: "#1d1240", c: "#f0c04f", soft: "#f1edfb" },
    space: { name: "משימה בחלל", icon: "🚀", a: "#14708a", b: "#06222c", c: "#ffd166", soft: "#e8f6f9" },
  };

  // The stations whose players need a key card, and the card they need.
  var KEY_OF = { atbash: "atbash", numbers: "numbers", gematria: "gematria" };

  // How players give a station's answer: typed (the default), or a lock of one of these kinds.
  var LOCKS = [
    { key: "text", name: "הקלדת תשובה" },
    { key: "number", name: say("lockNames.number") },
    { key: "direction", name: say("lockNames.direction") },
    { key: "color", name: say("lockNames.color") },
    { key: "choice", name: say("lockNames.choice") },
    { key: "pattern", name: say("lockNames.pattern") },
    { key: "word", name: say("lockNames.word") },
  ];

  var ARROWS = [
    { key: "u", sign: "↑", name: "למעלה" },
    { key: "d", sign: "↓", name: "למטה" },
    { key: "r", sign: "→", name: "ימינה" },
    { key: "l", sign: "←", name: "שמאלה" },
  ];

  // the colours of a colour lock, which the Word kit names from the same table
  var COLORS = (Array.isArray(KIT_TEXTS.lockColors) ? KIT_TEXTS.lockColors : []).map(function (c) {
    return { key: c.key, name: c.name, hex: c.hex };
  });

  function teamName(i) {
    return "קבוצה " + (Math.floor(Number(i)) + 1);
  }

  // The colours of the teams, team 1 first. They differ in lightness as well as in hue, and each
  // has a mark of its own, so that envelopes and sheets tell the teams apart in black and white too;
  // ink is the colour the mark is drawn in on it, at 4.5:1 at least.
  var TEAM_COLORS = [
    { key: "red", name: "אדום", hex: "#c62828", mark: "●", ink: "#ffffff" },
    { key: "blue", name: "כחול", hex: "#1565c0", mark: "■", ink: "#ffffff" },
    { key: "yellow", name: "צהוב", hex: "#f9c80e", mark: "▲", ink: "#000000" },
    { key: "green", name: "ירוק", hex: "#2e7d32", mark: "◆", ink: "#ffffff" },
    { key: "purple", name: "סגול", hex: "#6a1b9a", mark: "★", ink: "#ffffff" },
    { key: "orange", name: "כתום", hex: "#ef6c00", mark: "✚", ink: "#000000" },
    { key: "pink", name: "ורוד", hex: "#ec79b2", mark: "♥", ink: "#000000" },
    { key: "brown", name: "חום", hex: "#5d4037", mark: "◐", ink: "#ffffff" },
  ];

  function teamColor(i) {
    var t = Math.floor(Number(i));
    var c = TEAM_COLORS[t >= 0 && t < TEAM_COLORS.length ? t : 0];
    return { key: c.key, name: c.name, hex: c.hex, mark: c.mark, ink: c.ink };
  }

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
    if (own(TYPES, type) && typeof TYPES[type].answer === "function") return text(TYPES[type].answer(st, words(st.secret)));
    var answer = trimmed(st.answer);
    if (!answer && hasSecret(type)) answer = words(st.secret).join(" ");
    return answer;
  }

  // ---------------------------------------------------------------- locks and more answers

  function row(rows, key) {
    for (var i = 0; i < rows.length; i++) if (rows[i].key === key) return rows[i];
    return null;
  }

  // The station's lock kind; "text" for a typed answer (also for a kind this program does not know).
  function lockKind(st) {
    var kind = st && st.lock;
    return kind !== "text" && row(LOCKS, kind) ? kind : "text";
  }

  // A lock whose combination is not the typed answer.
  function ownCombo(kind) {
    return kind === "direction" || kind === "color" || kind === "choice" || kind === "pattern";
  }

  // ---------------------------------------------------------------- the pattern lock

  // A path through 3 x 3 dots, as on a phone's lock screen. The dots are numbered as a phone's
  // keypad is, 1 at the top left to 9 at the bottom right, whatever the page's direction; a path is
  // the numbers of its dots in order ("15963"). As on a phone, a straight line over a dot not yet
  // taken takes that dot in on the way, so a path never jumps over a free dot: the pads add the dot
  // between, the editor refuses a stored path that skips one, and the game reads a jump as the
  // path with the dot in between.
  // The dot halfway between dots a and b when a straight line from one to the other passes over
  // it (1 to 3, 1 to 9, 2 to 8, ...), else 0.
  function between(a, b) {
    var ra = Math.floor((a - 1) / 3), ca = (a - 1) % 3;
    var rb = Math.floor((b - 1) / 3), cb = (b - 1) % 3;
    if ((ra + rb) % 2 || (ca + cb) % 2) return 0;
    var m = ((ra + rb) / 2) * 3 + (ca + cb) / 2 + 1;
    return m === a || m === b ? 0 : m;
  }

  // The dots of a path as it was kept ("1-5-9", "159", [1, 5, 9]), as one-character keys.
  function patternKeys(v) {
    var s = Array.isArray(v) ? v.map(text).join("") : text(v);
    return Array.from(s.replace(/[\s,\-\u2013>\u2192]+/g, ""));
  }

  // A path as the lock takes it: its dots 1 to 9, each once, with every dot a line passes over
  // taken in on the way.
  function patternPath(v) {
    var out = [];
    patternKeys(v).forEach(function (k) {
      if (!/^[1-9]$/.test(k)) return;
      var d = Number(k);
      if (out.indexOf(d) >= 0) return;
      var m = out.length ? between(out[out.length - 1], d) : 0;
      if (m && out.indexOf(m) < 0) out.push(m);
      out.push(d);
    });
    return out.join("");
  }

  // What is wrong with a pattern lock's path as the organizer set it, "" when nothing is.
  function patternCheck(v) {
    var keys = patternKeys(v);
    var lim = LIMITS.dots;
    var seen = [];
    for (var i = 0; i < keys.length; i++) {
      if (!/^[1-9]$/.test(keys[i])) return "במנעול התבנית יש רק תשע נקודות, ממוספרות 1 עד 9";
      var d = Number(keys[i]);
      if (seen.indexOf(d) >= 0) return "הקו עובר בנקודה " + d + " פעמיים: בכל נקודה עוברים רק פעם אחת";
      var m = seen.length ? between(seen[seen.length - 1], d) : 0;
      if (m && seen.indexOf(m) < 0)
        return "הקו מנקודה " + seen[seen.length - 1] + " לנקודה " + d + " עובר מעל נקודה " + m + ", שנאספת בדרך: הוסיפו אותה ביניהן";
      seen.push(d);
    }
    if (seen.length < lim.min || seen.length > lim.max)
      return "ציירו למנעול התבנית קו של " + lim.min + " עד " + lim.max + " נקודות";
    return "";
  }

  // ---------------------------------------------------------------- the word lock

  // One wheel of the 22 letters for each letter of a Hebrew word; a final form is the letter
  // itself on a wheel (ם is מ), so the combination is the word in its regular letters.
  function wordCheck(answer) {
    var raw = stripMarks(trimmed(answer));
    var lim = LIMITS.wordLetters;
    if (/\s/.test(raw)) return "למנעול מילה כתבו מילה אחת, בלי רווחים";
    if (/[^\u05D0-\u05EA]/.test(raw)) return "במנעול מילה יש רק אותיות עבריות: כתבו את התשובה באותיות עבריות בלבד";
    var n = Array.from(raw).length;
    if (n < lim.min || n > lim.max) return "למנעול מילה כתבו מילה של " + lim.min + " עד " + lim.max + " אותיות";
    return "";
  }

  // The moves or colours of a combination as keys, however it was kept: "udlr", "u d l r", ["u", "d"].
  function comboKeys(v) {
    var s = Array.isArray(v) ? v.map(text).join("") : text(v);
    return Array.from(s.toLowerCase().replace(/[\s,]+/g, ""));
  }

  function choicesOf(st) {
    return (Array.isArray(st.choices) ? st.choices : []).map(trimmed);
  }

  function rightOf(st, options) {
    var r = st.right;
    return typeof r === "number" && Math.floor(r) === r && r >= 0 && r < options.length ? r : -1;
  }

  // The lock of a station as the kit carries it: { lock, code, answer }, where code is the
  // combination in the form lockKey gives and answer the combination as people read it.
  // Null for a typed answer.
  function lockOf(st) {
    var kind = lockKind(st);
    if (kind === "text") return null;
    if (kind === "number") {
      var digits = normalize(answerOf(st));
      return { lock: { kind: kind, size: Array.from(digits).length }, code: digits, answer: digits };
    }
    if (kind === "choice") {
      var options = choicesOf(st);
      var right = rightOf(st, options);
      return { lock: { kind: kind, options: options }, code: right < 0 ? "" : String(right + 1), answer: right < 0 ? "" : options[right] };
    }
    if (kind === "pattern") {
      var path = patternPath(st.combo);
      return { lock: { kind: kind, size: path.length }, code: path, answer: Array.from(path).join("-") };
    }
    if (kind === "word") {
      var word = words(answerOf(st)).join(" ");
      var letters = regular(word.replace(/\s+/g, ""));
      return { lock: { kind: kind, size: letters.length }, code: letters, answer: word };
    }
    var rows = kind === "direction" ? ARROWS : COLORS;
    var keys = comboKeys(st.combo).filter(function (k) {
      return row(rows, k) !== null;
    });
    var names = keys.map(function (k) {
      return kind === "direction" ? row(rows, k).sign : row(rows, k).name;
    });
    return { lock: { kind: kind, size: keys.length }, code: keys.join(""), answer: names.join(kind === "direction" ? " " : ", ") };
  }

  // The more accepted answers of a typed-answer station, trimmed, blanks left out.
  function altsOf(st) {
    if (lockKind(st) !== "text" || !Array.isArray(st.alts)) return [];
    return st.alts.map(trimmed).filter(function (a) {
      return a.length > 0;
    });
  }

  // What is wrong with the station's lock or more answers, "" when nothing is.
  function lockCheck(st) {
    var kind = lockKind(st);
    var i;
    if (kind === "text") {
      var alts = Array.isArray(st.alts) ? st.alts : [];
      var count = 0;
      for (i = 0; i < alts.length; i++) {
        var alt = trimmed(alts[i]);
        if (!alt) continue;
        if (++count > LIMITS.alts) return "אפשר להוסיף עד " + LIMITS.alts + " תשובות נוספות";
        if (chars(alt) > LIMITS.station.answer) return "תשובה נוספת " + (i + 1) + " ארוכה מ-" + LIMITS.station.answer + " תווים";
        if (!normalize(alt)) return "כתבו אותיות או ספרות בתשובה נוספת " + (i + 1);
      }
      return "";
    }
    if (kind === "number") {
      var digits = normalize(answerOf(st));
      if (!/^[0-9]+$/.test(digits) || digits.length > LIMITS.digits)
        return "למנעול ספרות כתבו תשובה של 1 עד " + LIMITS.digits + " ספרות";
      return "";
    }
    if (kind === "choice") {
      var options = choicesOf(st);
      var c = LIMITS.choices;
      if (options.length < c.min) return "כתבו לפחות " + c.min + " אפשרויות לבחירה";
      if (options.length > c.max) return "אפשר לכתוב עד " + c.max + " אפשרויות לבחירה";
      var seen = [];
      for (i = 0; i < options.length; i++) {
        if (!options[i]) return "כתבו את אפשרות " + (i + 1) + ", או מחקו אותה";
        if (chars(options[i]) > LIMITS.station.answer) return "אפשרות " + (i + 1) + " ארוכה מ-" + LIMITS.station.answer + " תווים";
        var same = seen.indexOf(normalize(options[i]) || options[i]);
        if (same >= 0) return "אפשרויות " + (same + 1) + " ו-" + (i + 1) + " זהות: שנו אחת מהן";
        seen.push(normalize(options[i]) || options[i]);
      }
      if (rightOf(st, options) < 0) return "סמנו את האפשרות הנכונה";
      return "";
    }
    if (kind === "pattern") return patternCheck(st.combo);
    if (kind === "word") return wordCheck(answerOf(st));
    var direction = kind === "direction";
    var keys = comboKeys(st.combo);
    var bad = keys.some(function (k) {
      return row(direction ? ARROWS : COLORS, k) === null;
    });
    if (direction) {
      if (bad) return "במנעול הכיוונים יש רק ארבעה חצים: ↑ ↓ ← →";
      if (keys.length < LIMITS.moves.min || keys.length > LIMITS.moves.max)
        return "כתבו למנעול הכיוונים צירוף של " + LIMITS.moves.min + " עד " + LIMITS.moves.max + " חצים";
    } else {
      if (bad) return "במנעול הצבעים יש רק שישה צבעים: אדום, כתום, צהוב, ירוק, כחול וסגול";
      if (keys.length < LIMITS.colors.min || keys.length > LIMITS.colors.max)
        return "כתבו למנעול הצבעים צירוף של " + LIMITS.colors.min + " עד " + LIMITS.colors.max + " צבעים";
    }
    return "";
  }

  // "" when the station is complete, else one sentence that says what it still lacks or what is
  // too long. Every limit the program keeps on a kit station is tested here, so that a station the
  // editor calls ready is never refused later.
  // What keeps a station from the kit, "" when nothing does. With `at` ({ n, teams }: the
  // station's number and the room's team count) a room of several teams also needs station 1's
  // hiding place: every team but the first reaches station 1 in the middle of its route.
  function check(st, at) {
    st = st || {};
    var first = checkStation(st);
    if (first) return first;
    if (at && at.n === 1 && at.teams >= 2) {
      for (var t = 1; t < Math.min(at.teams, LIMITS.teams); t++) {
        if (!placeIn(st, t)) return "כתבו איפה מחביאים את תחנה 1: עם כמה קבוצות, מגיעים אליה גם באמצע הדרך";
      }
    }
    return "";
  }

  // The station's hiding place for team t (0-based): the team's own when the station has a place
  // for every team and the team's is filled in, else the station's one place.
  function placeIn(st, t) {
    var mine = Array.isArray(st.hides) ? trimmed(st.hides[t]) : "";
    return mine || trimmed(st.hide);
  }

  function checkStation(st) {
    var type = st.type;
    if (!own(TYPES, type)) return "בחרו סוג חידה";
    var secret = words(st.secret);
    if (hasSecret(type) && secret.length === 0) return "כתבו את " + TYPES[type].label + " (באותיות עבריות)";
    if (type === "question" && !trimmed(st.clue)) return "כתבו את השאלה";
    if (type !== "gematria" && !ownCombo(lockKind(st)) && !normalize(answerOf(st))) return "כתבו את התשובה";
    var n = secret.join("").length;
    if (type === "grid" && n > LIMITS.gridLetters) return "בלוח אותיות אפשר להסתיר עד " + LIMITS.gridLetters + " אותיות";
    if (type === "scramble" && n > LIMITS.scrambleLetters) return "אפשר לערבב עד " + LIMITS.scrambleLetters + " אותיות";
    if ((type === "atbash" || type === "numbers" || type === "mirror") && n > LIMITS.messageLetters)
      return "ההודעה ארוכה מדי (עד " + LIMITS.messageLetters + " אותיות)";
    if (type === "numbers" && secret.length > LIMITS.numbersWords) return "ההודעה ארוכה מדי (עד " + LIMITS.numbersWords + " מילים)";
    var mine = typeof TYPES[type].check === "function" ? text(TYPES[type].check(st, secret)) : "";
    return mine || lockCheck(st) || tooLong(st);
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
    var hides = Array.isArray(st.hides) ? st.hides.slice(0, LIMITS.teams) : [];
    for (var h = 0; h < hides.length; h++) {
      if (over(hides[h], max.hide)) return "מקום ההחבאה של " + teamName(h) + " ארוך מ-" + max.hide + " תווים";
    }
    if (over(st.clue, max.clue))
      return (type === "question" ? "השאלה ארוכה" : "השאלה או הרמז שמעל החידה ארוכים") + " מ-" + max.clue + " תווים";
    if (hasSecret(type) && over(st.secret, max.secret)) return TYPES[type].label + " ארוכה מ-" + max.secret + " תווים";
    if (!ownCombo(lockKind(st)) && over(answerOf(st), max.answer)) return "התשובה ארוכה מ-" + max.answer + " תווים";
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
    var extra = pictureIds(room).length - LIMITS.pictures;
    if (extra > 0)
      out.push({
        field: "stations",
        text:
          "בחדר אפשר עד " + LIMITS.pictures + " תמונות: הסירו את התמונה " + (extra === 1 ? "מתחנה אחת" : "מ-" + extra + " תחנות"),
      });
    var gm = trimmed(room.gm);
    if (gm && !(/^[0-9]+$/.test(gm) && gm.length >= LIMITS.gm.min && gm.length <= LIMITS.gm.max))
      out.push({ field: "gm", text: "קוד מנהל המשחק הוא " + LIMITS.gm.min + " עד " + LIMITS.gm.max + " ספרות" });
    var teams = Array.isArray(room.teams) ? room.teams : [];
    if (teams.length > LIMITS.teams) out.push({ field: "teams", text: "אפשר לחלק את הכיתה לעד " + LIMITS.teams + " קבוצות" });
    for (var i = 0; i < teams.length; i++) {
      if (chars(trimmed(teams[i])) > LIMITS.teamName) {
        out.push({ field: "teams", text: "שם הקבוצה " + (i + 1) + " ארוך מ-" + LIMITS.teamName + " תווים" });
        break;
      }
    }
    return out;
  }

  // A station's picture as rooms and kits carry it: { id, w, h }, the id being the SHA-256 (64
  // lowercase hex digits) under which the program stores its bytes and w, h its size in pixels.
  // null for anything else, so that a station without a valid picture stays as it was.
  function pictureOf(st) {
    var p = st && typeof st === "object" ? st.picture : null;
    if (!p || typeof p !== "object" || typeof p.id !== "string" || !/^[0-9a-f]{64}$/.test(p.id)) return null;
    var side = function (v) {
      return typeof v === "number" && Number.isInteger(v) && v >= 1 && v <= 20000;
    };
    return side(p.w) && side(p.h) ? { id: p.id, w: p.w, h: p.h } : null;
  }

  // The different pictures a room's stations show, each id once, in station order.
  function pictureIds(room) {
    var list = room && Array.isArray(room.stations) ? room.stations : [];
    var ids = [];
    list.forEach(function (st) {
      var p = pictureOf(st);
      if (p && ids.indexOf(p.id) < 0) ids.push(p.id);
    });
    return ids;
  }

  function finalLetters(v) {
    return words(v).join("").length;
  }

  // The organizer's own hints first, then the automatic ones: the type's hint, and a hint of the
  // answer's own (its first letter or digit, the first move or colour of a combination, or one
  // option that is not the answer); at most 4. An automatic hint never names the whole answer (a
  // one-character answer gets its length instead of its first character) and never says again
  // what a hint before it said; the organizer's repeated hints are kept once.
  function autoHints(st, answer, lock) {
    var type = st.type;
    var kind = lockKind(st);
    var out = [];
    var seen = [];
    function add(h) {
      var key = normalize(h) || h;
      if (!h || seen.indexOf(key) >= 0) return;
      seen.push(key);
      out.push(h);
    }
    (Array.isArray(st.hints) ? st.hints : []).map(trimmed).forEach(add);
    var chars = Array.from(normalize(answer));
    var first = chars[0] || "";
    var secret = words(st.secret);
    var whole = chars.length <= 1;
    if (type === "scramble" && kind === "word") {
      // the word lock's own hint says how the word begins
    } else if (type === "scramble") {
      var letter = secret.length ? base(secret[0][0]) : withFinals(first);
      if (secret.join("").length > 1 && !whole) add("המילה מתחילה באות " + letter + ".");
      else if (letter) add("המילה היא אות אחת בלבד.");
    } else if (type === "atbash") {
      add("א הופכת ל-ת, ת הופכת ל-א. ב הופכת ל-ש, ש הופכת ל-ב. כך כל האותיות.");
    } else if (type === "numbers") {
      add("השתמשו בכרטיס המפתח: לכל אות יש מספר. 1 הוא א, 22 הוא ת.");
    } else if (type === "gematria") {
      add("המילה היא \"" + secret.join(" ") + "\". עכשיו רק לחבר את ערכי האותיות.");
    } else if (type === "grid") {
      add("התחילו מהמשבצת הראשונה ברשימה: " + "מחפשים את העמודה למעלה ואת השורה בצד.");
    } else if (type === "mirror") {
      add("החזיקו את הדף מול מראה, או קראו כל מילה מהסוף להתחלה.");
    } else if (own(TYPES, type) && typeof TYPES[type].hint === "function") {
      add(text(TYPES[type].hint(st, secret, answer)));
    }
    if (kind === "direction" || kind === "color") {
      var rows = kind === "direction" ? ARROWS : COLORS;
      var keys = comboKeys(st.combo).filter(function (k) {
        return row(rows, k) !== null;
      });
      if (keys.length >= 2) {
        add(
          kind === "direction"
            ? "הצירוף מתחיל בחץ " + row(rows, keys[0]).sign + ", ויש בו " + keys.length + " חצים."
            : "הצבע הראשון הוא " + row(rows, keys[0]).name + ", ויש בצירוף " + keys.length + " צבעים."
        );
      }
    } else if (kind === "pattern") {
      var path = patternPath(st.combo);
      if (path.length >= 2) add("הקו מתחיל בנקודה " + path[0] + ", ועובר ב-" + path.length + " נקודות.");
    } else if (kind === "word") {
      var word = regular(words(answer).join(""));
      if (word.length >= 2) add("המילה מתחילה באות " + word[0] + ", ויש בה " + word.length + " אותיות.");
    } else if (kind === "choice") {
      var options = lock && Array.isArray(lock.options) ? lock.options : [];
      var wrong = options.filter(function (o) {
        return o !== answer;
      });
      if (options.length >= 3 && wrong.length) add("התשובה היא לא \"" + wrong[0] + "\".");
      else if (options.length === 2) add("רק אחת משתי האפשרויות נכונה: בדקו כל אחת מהן מול החידה.");
    } else if (type !== "gematria" && type !== "scramble" && first) {
      if (!whole) add("התשובה מתחילה ב-" + first + ".");
      else add(/[0-9]/.test(first) ? "התשובה היא ספרה אחת." : "התשובה היא אות אחת.");
    }
    return out.slice(0, 4);
  }

  // A choice lock's options in a mixed order, so that the right one is not where it was typed. The
  // order comes from a generator of the station's own, seeded from the room's seed and the
  // station's place, so that it stays put while the room changes and draws nothing from the
  // kit's own stream.
  function mixChoices(locked, seed, i) {
    var options = locked.lock.options;
    var right = Number(locked.code) - 1;
    var order = shuffle(
      options.map(function (o, k) {
        return k;
      }),
      rng(((toSeed(seed) || 1) ^ 0x5bd1e995) + Math.imul(i + 1, 0x27d4eb2f))
    );
    locked.lock.options = order.map(function (k) {
      return options[k];
    });
    if (right >= 0) locked.code = String(order.indexOf(right) + 1);
  }

  // The drawing of a type that carries its own rules, from a generator of the station's own.
  function ownShow(type, st, level, seed, n, theme) {
    var row = TYPES[type];
    if (typeof row.show !== "function") return { kind: "none" };
    var ctx = {
      secret: words(st.secret),
      level: level,
      seed: seed,
      n: n,
      theme: theme,
      rng: rng(((toSeed(seed) || 1) ^ 0x2545f491) + Math.imul(n, 0x85ebca6b)),
    };
    var out = row.show(st, ctx);
    return out && typeof out === "object" ? out : { kind: "none" };
  }

  // The puzzle to draw. Only the scramble and grid puzzles draw from the generator.
  function drawShow(type, secret, gridBase, next) {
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

  // The editor builds the kit again on every keystroke, and a keystroke changes one station. A
  // station's entry in the kit depends only on the station's own members, its place, the room's
  // seed, level, theme and number of teams, and (for a scramble or a grid, which draw from the
  // kit's stream) where that stream stands when the station's turn comes; its teams' drawings of
  // it only on the station, its drawing in the kit and where each team's stream stands. Each
  // build keeps, for every place, what it worked out there under those inputs, written as JSON,
  // and a later build with the same inputs at that place reads it back instead: the same kit,
  // member for member, in objects of its own. Only what JSON writes exactly is compared or kept
  // (plain objects and arrays, strings, booleans, null, finite numbers other than -0); a station
  // with anything else is worked out afresh every time.
  var reuse = { stations: [], draws: [] };

  // v as JSON when JSON gives it back exactly as it is, else null.
  function plainKey(v) {
    var odd = false;
    var json;
    try {
      json = JSON.stringify(v, function (k, x) {
        if (this[k] !== x) odd = true; // a toJSON of its own
        if (x === null || typeof x === "string" || typeof x === "boolean") return x;
        if (typeof x === "number") {
          if (!isFinite(x) || (x === 0 && 1 / x < 0)) odd = true;
          return x;
        }
        if (typeof x !== "object") {
          odd = true; // undefined, a function, a symbol
          return null;
        }
        var proto = Object.getPrototypeOf(x);
        if (Array.isArray(x)) {
          if (!(has.call(proto, "concat") && objectProto(Object.getPrototypeOf(proto)))) odd = true;
          for (var i = 0; i < x.length && !odd; i++) if (!(i in x)) odd = true;
        } else if (!(proto === null || objectProto(proto)) || has.call(x, "__proto__")) {
          odd = true;
        }
        return odd ? null : x;
      });
    } catch (e) {
      return null; // a big integer, a cycle, a getter that throws
    }
    return odd || typeof json !== "string" ? null : json;
  }

  // Whether p is Object.prototype, this one or another window's (a room may come from another).
  function objectProto(p) {
    return !!p && Object.getPrototypeOf(p) === null && has.call(p, "hasOwnProperty");
  }

  // The inputs of station i's entry, as one string; null when they cannot be compared.
  function keyOfStation(st, i, roomKey, state) {
    if (roomKey === null) return null;
    var mine = plainKey(st);
    return mine === null ? null : [roomKey, i, state, mine].join("\u0000");
  }

  // mulberry32 as rng draws it, with where it stands (a) in view, so that a build can set a stream
  // to where a station left it in an earlier build.
  function stream(seed) {
    var s = {
      a: toSeed(seed) || 1,
      next: function () {
        var t = (s.a = (s.a + 0x6d2b79f5) | 0);
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
      },
    };
    return s;
  }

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
    var draws = stream(room.seed || 1);
    var next = draws.next;
    var level = room.level === undefined || room.level === null || room.level === "" ? "medium" : text(room.level);
    var gridBase = level === "easy" ? 5 : level === "hard" ? 8 : 6;
    var list = Array.isArray(room.stations) ? room.stations : [];
    var teamCount = Array.isArray(room.teams) && room.teams.length >= 2 ? Math.min(room.teams.length, LIMITS.teams) : 1;
    var seedKey = plainKey(room.seed === undefined ? null : room.seed);
    var roomKey = seedKey === null ? null : [level, seedKey, own(THEMES, room.theme) ? room.theme : "chanukah", teamCount].join("\u0000");

    var stations = list.map(function (src, i) {
      var st = src && typeof src === "object" ? src : {};
      var type = text(st.type);
      var drawing = own(TYPES, type) && typeof TYPES[type].show !== "function" && (type === "scramble" || type === "grid");
      var key = keyOfStation(st, i, roomKey, drawing ? draws.a : 0);
      var kept = reuse.stations[i];
      if (key !== null && kept && kept.key === key) {
        if (drawing) draws.a = kept.after;
        return JSON.parse(kept.out);
      }
      var out = stationOf(st, i);
      var json = key === null ? null : plainKey(out);
      reuse.stations[i] = json === null ? null : { key: key, out: json, after: draws.a };
      return out;
    });

    // A station's entry in the kit. Only scrambles and grids draw from the kit's stream (next).
    function stationOf(st, i) {
      var type = text(st.type);
      var row = typeRow(type);
      var answer = answerOf(st);
      var n = i + 1;
      var show = !own(TYPES, type)
        ? { kind: "none" }
        : typeof row.show === "function"
          ? ownShow(type, st, level, room.seed, n, own(THEMES, room.theme) ? room.theme : "chanukah")
          : drawShow(type, st.secret, gridBase, next);
      var locked = lockOf(st);
      if (locked) answer = locked.answer;
      if (locked && locked.lock.kind === "choice") mixChoices(locked, room.seed, i);
      var out = {
        n: n,
        type: type,
        typeName: row.name,
        icon: row.icon,
        title: trimmed(st.title) || "תחנה " + n,
        how: row.how,
        clue: trimmed(st.clue),
        show: show,
        key: own(KEY_OF, type) ? KEY_OF[type] : own(TYPES, type) && typeof TYPES[type].key === "string" ? TYPES[type].key : "",
        answer: answer,
        numeric: /^[0-9]+$/.test(normalize(answer)),
        hints: autoHints(st, answer, locked && locked.lock),
        hide: trimmed(st.hide),
        piece: [],
        problem: check(st, { n: n, teams: teamCount }),
      };
      // Members that only rooms using the newer settings carry, so that other kits stay as they were.
      var alts = altsOf(st);
      if (alts.length) out.alts = alts;
      if (locked) {
        out.lock = locked.lock;
        out.code = locked.code;
      }
      var picture = pictureOf(st);
      if (picture) out.picture = picture;
      return out;
    }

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

    var nextCards = room.nextCards === true;
    if (nextCards) {
      stations.forEach(function (st, i) {
        var hide = stations[(i + 1) % S].hide;
        if (hide) st.next = hide;
      });
    }
    var teams = teamsOf(room, list, stations, gridBase);

    var theme = own(THEMES, room.theme) ? room.theme : "chanukah";
    var colors = THEMES[theme];
    var keys = { atbash: false, numbers: false, gematria: false, grid: false };
    var problems = 0;
    stations.forEach(function (st) {
      if (st.key) keys[st.key] = true;
      if (st.type === "grid") keys.grid = true;
      if (st.problem) problems++;
    });

    var kit = {
      title: trimmed(room.title) || say("defaultTitle"),
      theme: theme,
      colors: { name: colors.name, icon: colors.icon, a: colors.a, b: colors.b, c: colors.c, soft: colors.soft },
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
    var gm = trimmed(room.gm);
    if (gm) kit.gm = gm;
    if (nextCards) kit.nextCards = true;
    if (teams) {
      kit.teams = teams;
      kit.tag = tagOf(room);
    }
    // Each station's next-envelope line as its card says it (each team's own with teams), so that
    // the print page and the Word kit print the one line the engine wrote.
    if (nextCards) {
      if (teams) {
        teams.forEach(function (t, k) {
          t.nextLines = stations.map(function (st) {
            return nextLine(kit, k, st.n);
          });
        });
      } else {
        stations.forEach(function (st) {
          st.nextLine = nextLine(kit, -1, st.n);
        });
      }
    }
    return kit;
  }

  // The teams of a room with two or more: each starts at its own station, spread over the room as
  // evenly as the counts allow, and goes on in station order, wrapping around. Team 1 keeps the
  // kit's own draws; every other team draws its scrambles and grids from a generator of its own,
  // seeded from the room's seed and the team, after everything else the kit draws (so the kit's
  // own draws stay as they are). A draw that another team already has is drawn again a few times.
  function teamsOf(room, list, stations, gridBase) {
    var names = Array.isArray(room.teams) ? room.teams.slice(0, LIMITS.teams) : [];
    var T = names.length;
    if (T < 2) return null;
    var N = stations.length;
    var choosing = stations.some(function (st) {
      return st.lock && st.lock.kind === "choice";
    });
    // Station by station, each team after the one before it draws its own scramble or grid (the
    // teams' streams are their own, so this order draws what team after team would).
    var streams = names.map(function (name, t) {
      return stream((toSeed(room.seed) || 1) + Math.imul(t, 0x9e3779b1));
    });
    var drawn = names.map(function () {
      return [];
    });
    // each team's copy of a drawing that all teams share is read from the one JSON of it
    var shared = stations.map(function (st) {
      return JSON.stringify(st.show);
    });
    stations.forEach(function (st, i) {
      if (st.show.kind !== "scramble" && st.show.kind !== "grid") return;
      var src = list[i] && typeof list[i] === "object" ? list[i] : {};
      var shown = shared[i];
      var secret = plainKey(src.secret === undefined ? null : src.secret);
      var before = streams.map(function (s) {
        return s.a;
      });
      var key = secret === null ? null : [st.type, gridBase, secret, shown, before.join(" ")].join("\u0000");
      var kept = reuse.draws[i];
      if (key !== null && kept && kept.key === key) {
        var again = JSON.parse(kept.shows);
        for (var u = 1; u < T; u++) {
          drawn[u][i] = again[u - 1];
          streams[u].a = kept.after[u - 1];
        }
        return;
      }
      var seen = [shown];
      var mine = [];
      for (var t = 1; t < T; t++) {
        var show = null;
        for (var tries = 0; tries < 12; tries++) {
          show = drawShow(st.type, src.secret, gridBase, streams[t].next);
          if (seen.indexOf(JSON.stringify(show)) < 0) break;
        }
        seen.push(JSON.stringify(show));
        drawn[t][i] = show;
        mine.push(show);
      }
      var json = key === null ? null : plainKey(mine);
      reuse.draws[i] = json === null ? null : { key: key, shows: json, after: streams.slice(1).map(function (s) { return s.a; }) };
    });
    return names.map(function (name, t) {
      var first = N > 0 ? Math.floor((t * N) / T) : 0;
      var route = [];
      for (var k = 0; k < N; k++) route.push(((first + k) % N) + 1);
      var shows = stations.map(function (st, i) {
        if (t === 0 || (st.show.kind !== "scramble" && st.show.kind !== "grid")) return JSON.parse(shared[i]);
        return drawn[t][i];
      });
      var places = list.map(function (src) {
        return placeIn(src && typeof src === "object" ? src : {}, t);
      });
      var out = {
        name: trimmed(name) || teamName(t),
        start: N > 0 ? first + 1 : 0,
        route: route,
        shows: shows,
        color: teamColor(t),
        places: places,
      };
      // Each team's choice options in an order of its own (team 1 keeps the kit's), so that teams
      // do not share where the right one stands; null for a station without a choice.
      if (choosing) {
        out.choices = stations.map(function (st, i) {
          if (!st.lock || st.lock.kind !== "choice") return null;
          var options = st.lock.options.slice();
          if (t === 0) return options;
          return shuffle(options, rng(((toSeed(room.seed) || 1) ^ 0x5bd1e995) + Math.imul(i + 1, 0x27d4eb2f) + Math.imul(t, 0x9e3779b1)));
        });
      }
      return out;
    });
  }

  // The options of station n's choice in the order the team (0-based) sees them: its own order
  // when the kit gives it one, else the station's.
  function teamChoices(kit, team, n) {
    var st = stationsOf(kit)[n - 1];
    var options = st && st.lock && Array.isArray(st.lock.options) ? st.lock.options : [];
    var t = teamOf(kit, team);
    var mine = t && Array.isArray(t.choices) ? t.choices[n - 1] : null;
    if (!Array.isArray(mine) || mine.length !== options.length) return options.slice();
    var same = mine.every(function (o) {
      return options.indexOf(o) >= 0;
    });
    return same ? mine.slice() : options.slice();
  }

  // The number that binds a room's result codes to it: drawn from the room's seed, so that it
  // stays while the room's texts change and moves with a new mix of the puzzles.
  function tagOf(room) {
    return Math.floor(rng((toSeed(room.seed) || 1) ^ 0x2c1b3c6d)() * 4294967296) >>> 0;
  }

  // ---------------------------------------------------------------- routes and next envelopes

  function stationsOf(kit) {
    return kit && typeof kit === "object" && Array.isArray(kit.stations) ? kit.stations : [];
  }

  function teamOf(kit, team) {
    var teams = kit && typeof kit === "object" && Array.isArray(kit.teams) ? kit.teams : [];
    var t = Number(team);
    return Math.floor(t) === t && t >= 0 && t < teams.length && teams[t] && typeof teams[t] === "object" ? teams[t] : null;
  }

  // The station numbers in the order the team (0-based) visits them; the stations in order without teams.
  function routeOf(kit, team) {
    var t = teamOf(kit, team);
    if (t && Array.isArray(t.route)) return t.route.slice();
    return stationsOf(kit).map(function (st, i) {
      return i + 1;
    });
  }

  // The puzzle the team draws for station n (1-based).
  function teamShow(kit, team, n) {
    var t = teamOf(kit, team);
    if (t && Array.isArray(t.shows) && t.shows[n - 1]) return t.shows[n - 1];
    var st = stationsOf(kit)[n - 1];
    return st && st.show ? st.show : { kind: "none" };
  }

  // The station after which station n's envelope opens in the team's route; 0 for the route's
  // first, which the team gets at the start (and for a station not on the route).
  function opensAfter(kit, team, n) {
    var route = routeOf(kit, team);
    var p = route.indexOf(Number(n));
    return p > 0 ? route[p - 1] : 0;
  }

  // The card a team gets with station n: where the route's next envelope hides, or, after the
  // route's last station, the call to build the secret word. "" when the room has no such cards
  // or the next station has no hiding place. A game record carries the hiding places veiled.
  function nextLine(kit, team, n) {
    if (!kit || kit.nextCards !== true) return "";
    var route = routeOf(kit, team);
    var p = route.indexOf(Number(n));
    if (p < 0) return "";
    if (p === route.length - 1) return kit.final ? "זו התחנה האחרונה: חברו את כל האותיות למילה הסודית." : "";
    var where = "";
    if (teamOf(kit, team)) {
      where = placeOf(kit, team, route[p + 1]);
    } else {
      var st = stationsOf(kit)[n - 1];
      where = st && typeof st.next === "string" ? (typeof st.check === "string" ? unhide(st.next) : st.next) : "";
    }
    return where ? "המעטפה הבאה: " + where : "";
  }

  // Where station n's envelope of the team hides ("" when nowhere is written). A game record
  // carries the places veiled.
  function placeOf(kit, team, n) {
    var t = teamOf(kit, team);
    var st = stationsOf(kit)[n - 1];
    if (t && Array.isArray(t.places)) {
      var v = t.places[n - 1];
      if (typeof v !== "string") return "";
      return t.veiled === true ? unhide(v) : v;
    }
    return st && typeof st.hide === "string" ? st.hide : "";
  }

  // The canonical form of what a player entered on a lock, to match against the station's check:
  // number: its digits; direction and colour: their keys (the arrows' signs are read too);
  // choice: the 1-based number of the chosen option (value is its 0-based index); pattern: the
  // path's dots, a line over a free dot taking it in; word: the letters, finals as their letters.
  function lockKey(kind, value) {
    if (kind === "pattern") return patternPath(value);
    if (kind === "word") return regular(words(Array.isArray(value) ? value.map(text).join("") : value).join(""));
    if (kind === "choice") {
      var i = typeof value === "number" || (typeof value === "string" && /^[0-9]+$/.test(value)) ? Number(value) : -1;
      return Math.floor(i) === i && i >= 0 ? String(i + 1) : "";
    }
    var parts = Array.isArray(value) ? value.map(text) : Array.from(text(value));
    var s = parts.join("");
    if (kind === "number") return s.replace(/[^0-9]/g, "");
    if (kind === "direction") {
      ARROWS.forEach(function (a) {
        s = s.split(a.sign).join(a.key);
      });
    }
    return comboKeys(s).join("");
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

  // ---------------------------------------------------------------- the game master's code

  // The code opens the game master's panel, and a player who has the game file could try every
  // code against a fast check. So the code is kept as a deliberately slow check: PBKDF2 with
  // HMAC-SHA-256 over the normalized code, a salt and CODE_ROUNDS rounds, written
  // "pbkdf2:<rounds>:<salt in hex>:<key in hex>". At 600,000 rounds a laptop's eight cores running
  // the fastest native code need hours for every 6-digit code; one check takes about 0.1 s through
  // the browser's WebCrypto (slowCheckAsync, slowMatches) and a second or two in this script alone
  // (the same function, where WebCrypto is missing). Game files made before keep their fast check,
  // which matches() still reads.
  var CODE_ROUNDS = 600000;
  var MAX_ROUNDS = 10000000;
  var SHA_K = [
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98,
    0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786,
    0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8,
    0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13,
    0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819,
    0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a,
    0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
    0xc67178f2,
  ];
  var SHA_IV = [0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19];

  // One SHA-256 block (16 words in w[0..15]) into the state h (8 words), in place.
  function shaBlock(h, w) {
    for (var t = 16; t < 64; t++) {
      var x = w[t - 15], y = w[t - 2];
      var s0 = ((x >>> 7) | (x << 25)) ^ ((x >>> 18) | (x << 14)) ^ (x >>> 3);
      var s1 = ((y >>> 17) | (y << 15)) ^ ((y >>> 19) | (y << 13)) ^ (y >>> 10);
      w[t] = (w[t - 16] + s0 + w[t - 7] + s1) | 0;
    }
    var a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (var i = 0; i < 64; i++) {
      var S1 = ((e >>> 6) | (e << 26)) ^ ((e >>> 11) | (e << 21)) ^ ((e >>> 25) | (e << 7));
      var t1 = (k + S1 + ((e & f) ^ (~e & g)) + SHA_K[i] + w[i]) | 0;
      var S0 = ((a >>> 2) | (a << 30)) ^ ((a >>> 13) | (a << 19)) ^ ((a >>> 22) | (a << 10));
      var t2 = (S0 + ((a & b) ^ (a & c) ^ (b & c))) | 0;
      k = g; g = f; f = e; e = (d + t1) | 0; d = c; c = b; b = a; a = (t1 + t2) | 0;
    }
    h[0] = (h[0] + a) | 0; h[1] = (h[1] + b) | 0; h[2] = (h[2] + c) | 0; h[3] = (h[3] + d) | 0;
    h[4] = (h[4] + e) | 0; h[5] = (h[5] + f) | 0; h[6] = (h[6] + g) | 0; h[7] = (h[7] + k) | 0;
  }

  // SHA-256 of bytes, as 8 words, starting from state `from` after `done` bytes already hashed.
  function shaBytes(bytes, from, done) {
    var h = from.slice();
    var total = bytes.length + done;
    var padded = bytes.slice();
    padded.push(0x80);
    while ((padded.length + done) % 64 !== 56) padded.push(0);
    var hi = Math.floor((total * 8) / 4294967296), lo = (total * 8) >>> 0;
    padded.push((hi >>> 24) & 255, (hi >>> 16) & 255, (hi >>> 8) & 255, hi & 255);
    padded.push((lo >>> 24) & 255, (lo >>> 16) & 255, (lo >>> 8) & 255, lo & 255);
    var w = new Array(64);
    for (var at = 0; at < padded.length; at += 64) {
      for (var j = 0; j < 16; j++)
        w[j] = (padded[at + 4 * j] << 24) | (padded[at + 4 * j + 1] << 16) | (padded[at + 4 * j + 2] << 8) | padded[at + 4 * j + 3];
      shaBlock(h, w);
    }
    return h;
  }

  function utf8(s) {
    var out = [];
    var e = unescape(encodeURIComponent(s));
    for (var i = 0; i < e.length; i++) out.push(e.charCodeAt(i));
    return out;
  }
  function toHex(bytes) {
    var out = "";
    for (var i = 0; i < bytes.length; i++) out += (bytes[i] < 16 ? "0" : "") + bytes[i].toString(16);
    return out;
  }
  function fromHex(hex) {
    var out = [];
    for (var i = 0; i + 1 < hex.length; i += 2) out.push(parseInt(hex.substr(i, 2), 16));
    return out;
  }
  function wordBytes(h) {
    var out = [];
    for (var i = 0; i < 8; i++) out.push((h[i] >>> 24) & 255, (h[i] >>> 16) & 255, (h[i] >>> 8) & 255, h[i] & 255);
    return out;
  }

  // PBKDF2-HMAC-SHA-256, one 32-byte block, in this script alone. Each round is two SHA-256 blocks
  // from the key's inner and outer states, which are worked out once.
  function pbkdf2(password, salt, rounds) {
    var key = password.length > 64 ? wordBytes(shaBytes(password, SHA_IV, 0)) : password.slice();
    while (key.length < 64) key.push(0);
    var w = new Array(64);
    var inner = SHA_IV.slice(), outer = SHA_IV.slice();
    for (var j = 0; j < 16; j++) {
      w[j] = 0;
      for (var b = 0; b < 4; b++) w[j] = (w[j] << 8) | (key[4 * j + b] ^ 0x36);
    }
    shaBlock(inner, w);
    for (j = 0; j < 16; j++) {
      w[j] = 0;
      for (b = 0; b < 4; b++) w[j] = (w[j] << 8) | (key[4 * j + b] ^ 0x5c);
    }
    shaBlock(outer, w);
    var u = wordBytes(shaBytes(wordBytes(shaBytes(salt.concat([0, 0, 0, 1]), inner, 64)), outer, 64));
    var ui = [], acc = [];
    for (j = 0; j < 8; j++) {
      ui.push((u[4 * j] << 24) | (u[4 * j + 1] << 16) | (u[4 * j + 2] << 8) | u[4 * j + 3]);
      acc.push(ui[j]);
    }
    var h = new Array(8);
    for (var r = 1; r < rounds; r++) {
      // inner: U (8 words), then the padding of a 96-byte message
      for (j = 0; j < 8; j++) { w[j] = ui[j]; h[j] = inner[j]; }
      w[8] = 0x80000000; w[9] = w[10] = w[11] = w[12] = w[13] = w[14] = 0; w[15] = 768;
      shaBlock(h, w);
      for (j = 0; j < 8; j++) { w[j] = h[j]; h[j] = outer[j]; }
      w[8] = 0x80000000; w[9] = w[10] = w[11] = w[12] = w[13] = w[14] = 0; w[15] = 768;
      shaBlock(h, w);
      for (j = 0; j < 8; j++) { ui[j] = h[j]; acc[j] ^= h[j]; }
    }
    return wordBytes(acc);
  }

  function parseCheck(check) {
    var m = typeof check === "string" ? /^pbkdf2:([0-9]{1,8}):([0-9a-f]{2,128}):([0-9a-f]{64})$/.exec(check) : null;
    if (!m) return null;
    var rounds = Number(m[1]);
    return rounds >= 1 && rounds <= MAX_ROUNDS && m[2].length % 2 === 0 ? { rounds: rounds, salt: m[2], key: m[3] } : null;
  }

  // The slow check of a code with a salt (hex), in this script alone.
  function slowCheck(code, salt, rounds) {
    var n = rounds || CODE_ROUNDS;
    return "pbkdf2:" + n + ":" + salt + ":" + toHex(pbkdf2(utf8(normalize(code)), fromHex(salt), n));
  }

  // The same through WebCrypto where the page has it (a promise either way).
  function slowCheckAsync(code, salt, rounds) {
    var n = rounds || CODE_ROUNDS;
    var subtle = typeof crypto === "object" && crypto && crypto.subtle;
    if (!subtle || typeof Uint8Array === "undefined") {
      return new Promise(function (done) {
        done(slowCheck(code, salt, n));
      });
    }
    return subtle
      .importKey("raw", new Uint8Array(utf8(normalize(code))), "PBKDF2", false, ["deriveBits"])
      .then(function (key) {
        return subtle.deriveBits({ name: "PBKDF2", hash: "SHA-256", salt: new Uint8Array(fromHex(salt)), iterations: n }, key, 256);
      })
      .then(
        function (bits) {
          return "pbkdf2:" + n + ":" + salt + ":" + toHex(Array.from(new Uint8Array(bits)));
        },
        function () {
          return slowCheck(code, salt, n);
        }
      );
  }

  // Whether what was typed opens a check: a promise, through WebCrypto where the page has it.
  function slowMatches(input, check) {
    var c = parseCheck(check);
    if (!c) {
      return new Promise(function (done) {
        done(matches(input, check));
      });
    }
    return slowCheckAsync(input, c.salt, c.rounds).then(function (mine) {
      return mine === check;
    });
  }

  // A salt of the kit's own when the caller gives none: the kit's text, hashed (the engine has no
  // random source; the editor gives a random one).
  function kitSalt(kit) {
    var t = JSON.stringify(kit) || "";
    return (hash(t) + hash(t + "\u0001")).replace(/[^0-9a-z]/g, "").split("").map(function (ch) {
      var n = ch.charCodeAt(0) & 255;
      return (n < 16 ? "0" : "") + n.toString(16);
    }).join("").slice(0, 32);
  }

  function matches(input, check) {
    if (parseCheck(check)) return slowCheck(input, parseCheck(check).salt, parseCheck(check).rounds) === check;
    return typeof check === "string" && hash(normalize(input)) === check;
  }

  // Whether a game station accepts what was typed: its answer or any of its more answers.
  function accepts(st, input) {
    if (!st || typeof st !== "object") return false;
    var checks = Array.isArray(st.checks) ? st.checks : [];
    return (
      matches(input, st.check) ||
      checks.some(function (c) {
        return matches(input, c);
      })
    );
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

  // The kit as players may see it: answers (and a lock's combination, the more answers and the
  // game master's code) only as checks, hints, solutions and next hiding places veiled.
  function game(kit, gmCheck) {
    var g = JSON.parse(JSON.stringify(kit === undefined ? null : kit));
    if (!g || typeof g !== "object") return g;
    if (Array.isArray(g.stations)) {
      g.stations.forEach(function (st) {
        if (!st || typeof st !== "object") return;
        var answer = text(st.answer);
        st.check = hash(normalize(has.call(st, "code") ? text(st.code) : answer));
        if (Array.isArray(st.alts)) {
          st.checks = st.alts.map(function (a) {
            return hash(normalize(a));
          });
        }
        st.reveal = hide(answer);
        st.hints = (Array.isArray(st.hints) ? st.hints : []).map(hide);
        if (has.call(st, "next")) st.next = hide(st.next);
        delete st.nextLine;
        delete st.answer;
        delete st.hide;
        delete st.problem;
        delete st.code;
        delete st.alts;
      });
    }
    if (Array.isArray(g.teams)) {
      g.teams.forEach(function (t) {
        if (t && typeof t === "object") delete t.nextLines;
        if (!t || typeof t !== "object" || !Array.isArray(t.places)) return;
        t.places = t.places.map(hide);
        t.veiled = true;
      });
    }
    if (has.call(g, "gm")) g.gm = parseCheck(gmCheck) ? gmCheck : slowCheck(g.gm, kitSalt(kit));
    if (g.final && typeof g.final === "object") {
      var word = text(g.final.word);
      g.final.check = hash(normalize(word));
      g.final.reveal = hide(word);
      delete g.final.word;
    }
    return g;
  }

  // ---------------------------------------------------------------- result codes

  // A team's result as ten letters and digits that read aloud without confusion (no 0, O, 1, I):
  // nine carry 45 bits (the room's mark, the team, the seconds taken, hints, reveals and skips,
  // veiled with the room's own mask) and the tenth checks the nine, so that any one mistyped
  // character is caught. Only a room of several teams has result codes.
  var CODE_ABC = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
  var CODE_FIELDS = [
    ["mark", 11],
    ["team", 3],
    ["seconds", 14],
    ["hints", 7],
    ["reveals", 5],
    ["skips", 5],
  ];

  function codeTag(kit) {
    var tag = kit && typeof kit === "object" ? kit.tag : undefined;
    return typeof tag === "number" && Math.floor(tag) === tag && tag >= 0 ? tag >>> 0 : -1;
  }

  function codeMask(tag) {
    var next = rng(tag ^ 0x5f3759df);
    var out = [];
    for (var i = 0; i < 9; i++) out.push(Math.floor(next() * 32));
    return out;
  }

  function codeCheck(digits) {
    var sum = 7;
    for (var i = 0; i < 9; i++) sum += (2 * i + 1) * digits[i];
    return sum % 32;
  }

  // The code of a result { team, seconds, hints, reveals, skips } in the kit's (or game's) room;
  // "" when the room has no teams. Counts over what a code holds are kept at its most.
  function resultCode(kit, result) {
    var tag = codeTag(kit);
    if (tag < 0) return "";
    var r = result && typeof result === "object" ? result : {};
    var bits = "";
    CODE_FIELDS.forEach(function (f) {
      var top = Math.pow(2, f[1]) - 1;
      var v = f[0] === "mark" ? tag & top : Math.floor(Number(r[f[0]]));
      v = v === v && v > 0 ? Math.min(v, top) : 0;
      var b = v.toString(2);
      while (b.length < f[1]) b = "0" + b;
      bits += b;
    });
    var mask = codeMask(tag);
    var digits = [];
    for (var i = 0; i < 9; i++) digits.push(parseInt(bits.slice(5 * i, 5 * i + 5), 2) ^ mask[i]);
    digits.push(codeCheck(digits));
    return digits
      .map(function (d) {
        return CODE_ABC[d];
      })
      .join("");
  }

  // Reads a typed code (small letters, spaces and dashes allowed) against the kit's room:
  // { team, seconds, hints, reveals, skips, code } or { error } with the Hebrew reason.
  function readResult(kit, typed) {
    var tag = codeTag(kit);
    if (tag < 0) return { error: "לחדר הזה אין קוד תוצאה: הוא לא מחולק לקבוצות" };
    var s = text(typed).toUpperCase().replace(/[\s\-–.]/g, "");
    if (!s) return { error: "כתבו את קוד התוצאה" };
    var digits = [];
    for (var i = 0; i < s.length; i++) {
      var d = CODE_ABC.indexOf(s[i]);
      if (d < 0) return { error: "בקוד יש תו שלא יכול להיות בו: " + s[i] + " (אין בקוד 0, O, 1 או I)" };
      digits.push(d);
    }
    if (digits.length !== 10) return { error: "לקוד יש 10 תווים, ובזה " + digits.length };
    if (codeCheck(digits) !== digits[9]) return { error: "הקוד לא נכון: אולי נפלה טעות בהקלדה. בדקו אותו שוב" };
    var mask = codeMask(tag);
    var bits = "";
    for (var k = 0; k < 9; k++) {
      var b = (digits[k] ^ mask[k]).toString(2);
      while (b.length < 5) b = "0" + b;
      bits += b;
    }
    var out = {};
    var at = 0;
    CODE_FIELDS.forEach(function (f) {
      out[f[0]] = parseInt(bits.slice(at, at + f[1]), 2);
      at += f[1];
    });
    var teams = Array.isArray(kit.teams) ? kit.teams.length : 0;
    if (out.mark !== (tag & 2047) || out.team >= teams) return { error: "הקוד הזה שייך לחדר אחר" };
    delete out.mark;
    out.code = s;
    return out;
  }

  // ---------------------------------------------------------------- the maze

  // A perfect maze (between any two cells exactly one way) of size x size cells, grown from the
  // station's own generator. Each cell's open sides are a bit mask: up 1, right 2, down 4, left 8.
  // Its one way from the entry to the exit either passes the answer's letters, one after another,
  // among decoy letters on the cells off the way, or, with a direction lock, runs in straight
  // stretches whose directions are the lock's combination (the step in through the entry and the
  // step out through the exit belong to the first and the last stretch). The show never holds
  // the way itself: players find it.
  var MAZE = { easy: 7, medium: 10, hard: 13, max: 16, letters: 20, budget: 6000 };
  var STEP = { u: [-1, 0, 1], r: [0, 1, 2], d: [1, 0, 4], l: [0, -1, 8] };
  var BACK = { u: "d", d: "u", r: "l", l: "r" };
  var SIDES = ["u", "r", "d", "l"];
  var MAZE_LOCKS = ["text", "number", "direction", "word"];

  function mazeBase(level) {
    return level === "easy" ? MAZE.easy : level === "hard" ? MAZE.hard : MAZE.medium;
  }

  function table(size, v) {
    var out = [];
    for (var r = 0; r < size; r++) {
      var row = [];
      for (var c = 0; c < size; c++) row.push(v);
      out.push(row);
    }
    return out;
  }

  function inside(size, r, c) {
    return r >= 0 && c >= 0 && r < size && c < size;
  }

  function join(open, r, c, side) {
    var s = STEP[side];
    open[r][c] |= s[2];
    open[r + s[0]][c + s[1]] |= STEP[BACK[side]][2];
  }

  // Grows the tree from the cells already taken (seen) into every other cell, depth first, so that
  // the corridors run long and branch into dead ends; it never opens a wall between two taken
  // cells, so a way laid out before stays the only one.
  function growMaze(open, seen, starts, next) {
    var size = open.length;
    var stack = shuffle(starts, next);
    while (stack.length) {
      var at = stack[stack.length - 1];
      var free = SIDES.filter(function (side) {
        var s = STEP[side];
        return inside(size, at[0] + s[0], at[1] + s[1]) && !seen[at[0] + s[0]][at[1] + s[1]];
      });
      if (!free.length) {
        stack.pop();
        continue;
      }
      var side = free[Math.floor(next() * free.length)];
      var s = STEP[side];
      var to = [at[0] + s[0], at[1] + s[1]];
      join(open, at[0], at[1], side);
      seen[to[0]][to[1]] = true;
      stack.push(to);
    }
  }

  // The cells of the one way from one cell to another in a perfect maze, both ends included.
  function mazeWay(open, from, to) {
    var size = open.length;
    var prev = table(size, null);
    prev[from[0]][from[1]] = from;
    var queue = [from];
    for (var q = 0; q < queue.length; q++) {
      var at = queue[q];
      SIDES.forEach(function (side) {
        var s = STEP[side];
        var r = at[0] + s[0];
        var c = at[1] + s[1];
        if (open[at[0]][at[1]] & s[2] && inside(size, r, c) && !prev[r][c]) {
          prev[r][c] = at;
          queue.push([r, c]);
        }
      });
    }
    if (!prev[to[0]][to[1]]) return [];
    var way = [to];
    while (way[0][0] !== from[0] || way[0][1] !== from[1]) way.unshift(prev[way[0][0]][way[0][1]]);
    return way;
  }

  // A way whose straight stretches go in the directions of `dirs`, from an entry on the side the
  // first stretch walks away from to an exit on the side the last one walks to; every stretch
  // takes at least one step inside the maze. A depth-first search over the stretches' lengths,
  // short ones tried first more often, within a budget of steps; null when none was found.
  function turnsWay(dirs, size, next, budget) {
    var left = budget;
    var seen = table(size, false);
    var way = [];
    function walk(r, c, k) {
      if (--left < 0) return false;
      var s = STEP[dirs[k]];
      var room = 0;
      while (inside(size, r + s[0] * (room + 1), c + s[1] * (room + 1)) && !seen[r + s[0] * (room + 1)][c + s[1] * (room + 1)]) room++;
      var edge = 0;
      while (inside(size, r + s[0] * (edge + 1), c + s[1] * (edge + 1))) edge++;
      var lengths = [];
      if (k === dirs.length - 1) {
        if (edge < 1 || room < edge) return false;
        lengths = [edge];
      } else {
        var cap = Math.max(1, Math.ceil(size / Math.max(1, (dirs.length - k) / 2)));
        var short = [];
        var long = [];
        for (var n = 1; n <= room; n++) (n <= cap ? short : long).push(n);
        lengths = shuffle(short, next).concat(shuffle(long, next));
      }
      for (var i = 0; i < lengths.length; i++) {
        var len = lengths[i];
        for (var j = 1; j <= len; j++) {
          seen[r + s[0] * j][c + s[1] * j] = true;
          way.push([r + s[0] * j, c + s[1] * j]);
        }
        if (k === dirs.length - 1 || walk(r + s[0] * len, c + s[1] * len, k + 1)) return true;
        for (j = 1; j <= len; j++) seen[r + s[0] * j][c + s[1] * j] = false;
        way.length -= len;
        if (left < 0) return false;
      }
      return false;
    }
    var starts = [];
    for (var t = 0; t < size; t++) {
      var side = BACK[dirs[0]];
      if (side === "u") starts.push([0, t]);
      else if (side === "d") starts.push([size - 1, t]);
      else if (side === "l") starts.push([t, 0]);
      else starts.push([t, size - 1]);
    }
    starts = shuffle(starts, next);
    for (var k = 0; k < starts.length && left > 0; k++) {
      var at = starts[k];
      seen[at[0]][at[1]] = true;
      way = [at];
      if (walk(at[0], at[1], 0)) return way;
      seen[at[0]][at[1]] = false;
    }
    return null;
  }

  // The moves of a combination, when it can be a maze's stretches: every move turns aside from the
  // one before (two moves the same way are one stretch, and a way never doubles back on itself).
  function mazeDirs(st) {
    var keys = comboKeys(st.combo);
    for (var i = 0; i < keys.length; i++) if (!own(STEP, keys[i])) return null;
    return keys;
  }

  function turnsAside(dirs) {
    for (var i = 1; i < dirs.length; i++) {
      var a = STEP[dirs[i - 1]];
      var b = STEP[dirs[i]];
      if (a[0] === 0 ? b[0] === 0 : b[1] === 0) return false;
    }
    return true;
  }

  // The canonical way of a combination (the first generator, the largest maze): what the station
  // check tries, and what the maze falls back on, so that a station called ready always draws.
  var canonical = {};
  var canonicalCount = 0;
  function canonicalTurns(dirs) {
    var key = dirs.join("");
    if (!has.call(canonical, key)) {
      // the same combination is asked again on every keystroke: the last few are kept
      if (++canonicalCount > 64) {
        canonical = {};
        canonicalCount = 1;
      }
      canonical[key] = turnsWay(dirs, MAZE.max, rng(1), MAZE.budget);
    }
    var way = canonical[key];
    return way ? way.map(function (at) {
      return at.slice();
    }) : null;
  }

  // What a maze writes on its way: the answer's letters and digits, in the comparison form.
  function mazeChars(st) {
    return Array.from(normalize(answerOf(st)));
  }

  function mazeCheck(st) {
    var kind = lockKind(st);
    if (MAZE_LOCKS.indexOf(kind) < 0) return "במבוך עונים בהקלדה, במנעול ספרות, או במנעול כיוונים שהצירוף שלו הוא הפניות של הדרך";
    if (kind === "direction") {
      var dirs = mazeDirs(st);
      if (!dirs || dirs.length < LIMITS.moves.min || dirs.length > LIMITS.moves.max) return ""; // the lock's own check says what to fix
      if (!turnsAside(dirs))
        return "במבוך כל חץ בצירוף פונה הצידה מהחץ שלפניו: אחרי ↑ או ↓ בא ← או →, ואחרי ← או → בא ↑ או ↓";
      if (!canonicalTurns(dirs)) return "דרך שפונה לפי הצירוף הזה הייתה חוצה את עצמה: נסו צירוף אחר, בלי להסתובב סביב עצמו";
      return "";
    }
    var chars = mazeChars(st);
    if (!chars.length) return "";
    if (chars.some(function (ch) {
      return LETTERS.indexOf(ch) < 0 && !(ch >= "0" && ch <= "9");
    }))
      return "על הדרך במבוך כותבים רק אותיות עבריות וספרות: כתבו כך את התשובה";
    if (chars.length > MAZE.letters) return "על הדרך במבוך אפשר לכתוב עד " + MAZE.letters + " אותיות";
    return "";
  }

  function mazeShow(st, ctx) {
    var next = ctx.rng;
    var base = mazeBase(ctx.level);
    if (lockKind(st) === "direction") return turnsMaze(mazeDirs(st) || [], base, next);
    return lettersMaze(mazeChars(st).slice(0, MAZE.letters), base, next);
  }

  function mazeOut(size, open, entry, exit, way) {
    return { kind: "maze", way: way, size: size, open: open, entry: entry, exit: exit };
  }

  function turnsMaze(dirs, base, next) {
    // a combination that even the largest maze cannot follow is not searched for at every size
    var ok = dirs.length >= 2 && turnsAside(dirs) && canonicalTurns(dirs) !== null;
    var size = base;
    var way = null;
    for (; ok && !way && size <= MAZE.max; size++) {
      for (var tries = 0; tries < 3 && !way; tries++) way = turnsWay(dirs, size, next, MAZE.budget);
      if (way) break;
    }
    if (ok && !way) {
      way = canonicalTurns(dirs);
      size = MAZE.max;
    }
    if (!way) {
      // a combination no maze can follow (the station says so): a maze of plain corridors
      size = base;
      dirs = ["r", "r"];
      way = [[0, 0]];
      for (var c = 1; c < size; c++) way.push([0, c]);
    }
    var open = table(size, 0);
    var seen = table(size, false);
    way.forEach(function (at, i) {
      seen[at[0]][at[1]] = true;
      if (i > 0) {
        var prev = way[i - 1];
        var side = at[0] < prev[0] ? "u" : at[0] > prev[0] ? "d" : at[1] > prev[1] ? "r" : "l";
        join(open, prev[0], prev[1], side);
      }
    });
    growMaze(open, seen, way, next);
    var first = way[0];
    var last = way[way.length - 1];
    var entry = { r: first[0], c: first[1], side: BACK[dirs[0]] };
    var exit = { r: last[0], c: last[1], side: dirs[dirs.length - 1] };
    return mazeOut(size, open, entry, exit, "turns");
  }

  // A maze of depth-first corridors with the entry on the right edge and the exit on the left, its
  // way at least twice as long as the word (and as the maze is wide); the answer's characters on
  // cells spread along the way, and decoys at the same density on the cells off it.
  function lettersMaze(chars, base, next) {
    var L = chars.length;
    var best = null;
    for (var size = base; size <= MAZE.max && !best; size++) {
      var need = Math.max(2 * L, 2 * size);
      for (var tries = 0; tries < 4; tries++) {
        var open = table(size, 0);
        var seen = table(size, false);
        var start = [Math.floor(next() * size), Math.floor(next() * size)];
        seen[start[0]][start[1]] = true;
        growMaze(open, seen, [start], next);
        var from = [Math.floor(next() * size), size - 1];
        var to = [Math.floor(next() * size), 0];
        var way = mazeWay(open, from, to);
        if (!best || way.length > best.way.length) best = { size: size, open: open, way: way };
        if (way.length >= need) break;
      }
      if (best.way.length < need && size < MAZE.max) best = null;
    }
    var n = best.size;
    var out = mazeOut(n, best.open, { r: best.way[0][0], c: n - 1, side: "r" }, { r: best.way[best.way.length - 1][0], c: 0, side: "l" }, "letters");
    var letters = table(n, "");
    var P = best.way.length;
    var onWay = table(n, false);
    best.way.forEach(function (at) {
      onWay[at[0]][at[1]] = true;
    });
    for (var i = 0; i < L && P >= L; i++) {
      var lo = Math.floor((i * P) / L);
      var hi = Math.floor(((i + 1) * P) / L);
      var at = best.way[lo + Math.floor(next() * (hi - lo))];
      letters[at[0]][at[1]] = chars[i];
    }
    var pool = chars.slice();
    if (chars.some(function (ch) {
      return LETTERS.indexOf(ch) >= 0;
    }))
      pool = pool.concat(LETTERS.split(""));
    if (chars.some(function (ch) {
      return ch >= "0" && ch <= "9";
    }))
      pool = pool.concat("0123456789".split(""));
    var off = [];
    for (var r = 0; r < n; r++) for (var c = 0; c < n; c++) if (!onWay[r][c]) off.push([r, c]);
    var decoys = P > 0 ? Math.round((off.length * L) / P) : 0;
    shuffle(off, next)
      .slice(0, decoys)
      .forEach(function (cell) {
        letters[cell[0]][cell[1]] = pool[Math.floor(next() * pool.length)];
      });
    out.letters = letters;
    return out;
  }

  TYPES.maze = {
    name: "מבוך",
    icon: "🌀",
    desc: "מבוך מודפס שיש בו דרך אחת בלבד מהכניסה ליציאה. על הדרך כתובות אותיות התשובה, או שהפניות שלה הן הצירוף של מנעול כיוונים.",
    label: null,
    how: "מצאו את הדרך היחידה מהכניסה ליציאה, בלי לעבור דרך קיר.",
    show: mazeShow,
    check: mazeCheck,
    hint: function () {
      return "התחילו דווקא מהיציאה וחזרו אחורה אל הכניסה: כך קל לראות לאן הדרך מובילה.";
    },
  };
  TYPE_ORDER.push("maze");

  // ---------------------------------------------------------------- the jigsaw

  // A picture with the answer written across it, cut into 6, 9 or 12 pieces. The picture is the
  // station's own (`picture`, { id, w, h }) unless the organizer chose one of the theme pictures
  // (`art`); without either it is the room theme's. `order[k]` is the piece that lies at place k
  // (places and pieces counted row by row from the top, each row from the right as the page reads),
  // a permutation from the station's own generator that never starts whole.
  var JIGSAW = { pieces: [6, 9, 12], text: 40 };

  function jigsawPieces(st) {
    var n = Number(st.pieces);
    return JIGSAW.pieces.indexOf(n) >= 0 ? n : 9;
  }

  function stationPicture(st) {
    var p = st.picture;
    if (!p || typeof p !== "object" || typeof p.id !== "string" || !/^[0-9a-f]{64}$/.test(p.id)) return null;
    var w = Number(p.w);
    var h = Number(p.h);
    return w > 0 && h > 0 ? { id: p.id, w: w, h: h } : null;
  }

  // What is written on the picture: the answer as players read it (a lock's arrows, colours or option).
  function jigsawText(st) {
    var locked = lockOf(st);
    return trimmed(locked ? locked.answer : answerOf(st));
  }

  function jigsawShow(st, ctx) {
    var n = jigsawPieces(st);
    var picture = own(THEMES, st.art) ? null : stationPicture(st);
    var tall = picture && picture.h > picture.w;
    var long = n === 6 ? 3 : n === 9 ? 3 : 4;
    var cols = tall ? n / long : long;
    var rows = n / cols;
    var places = [];
    for (var i = 0; i < n; i++) places.push(i);
    var order = shuffle(places, ctx.rng);
    if (order.every(function (p, k) {
      return p === k;
    }))
      order.push(order.shift());
    var out = { kind: "jigsaw", cols: cols, rows: rows, order: order, text: jigsawText(st) };
    if (picture) out.picture = picture;
    else out.art = own(THEMES, st.art) ? st.art : ctx.theme;
    return out;
  }

  function jigsawCheck(st) {
    if (st.pieces !== undefined && JIGSAW.pieces.indexOf(Number(st.pieces)) < 0) return "בחרו לפאזל 6, 9 או 12 חלקים";
    if (st.art !== undefined && !own(THEMES, st.art)) return "בחרו תמונה לפאזל";
    if (chars(jigsawText(st)) > JIGSAW.text) return "על התמונה אפשר לכתוב עד " + JIGSAW.text + " תווים: קצרו את התשובה";
    return "";
  }

  TYPES.jigsaw = {
    name: "פאזל תמונה",
    icon: "🧩",
    desc: "תמונה שהתשובה כתובה עליה, גזורה ל-6, 9 או 12 חלקים. מרכיבים את התמונה, וקוראים מה כתוב בה.",
    label: null,
    how: "הרכיבו את התמונה מהחלקים, וקראו את מה שכתוב עליה. זו התשובה.",
    show: jigsawShow,
    check: jigsawCheck,
    hint: function () {
      return "התחילו מהפינות ומהשוליים של התמונה, ואחר כך השלימו את האמצע.";
    },
  };
  TYPE_ORDER.push("jigsaw");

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
    TEXTS: freeze(TEXTS),
    say: say,
    LETTERS: LETTERS,
    GEM: freeze(GEM),
    TYPES: freeze(TYPES),
    TYPE_ORDER: freeze(TYPE_ORDER),
    THEMES: freeze(THEMES),
    LIMITS: freeze(LIMITS),
    LOCKS: freeze(LOCKS),
    ARROWS: freeze(ARROWS),
    COLORS: freeze(COLORS),
    CIPHERS: freeze(CIPHERS),
    between: between,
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
    pictureOf: pictureOf,
    pictureIds: pictureIds,
    chars: chars,
    answerOf: answerOf,
    build: build,
    game: game,
    matches: matches,
    accepts: accepts,
    teamName: teamName,
    TEAM_COLORS: freeze(TEAM_COLORS),
    teamColor: teamColor,
    placeOf: placeOf,
    resultCode: resultCode,
    readResult: readResult,
    routeOf: routeOf,
    showOf: teamShow,
    choicesOf: teamChoices,
    opensAfter: opensAfter,
    nextLine: nextLine,
    lockKey: lockKey,
    unhide: unhide,
    hash: hash,
    slowCheck: slowCheck,
    slowCheckAsync: slowCheckAsync,
    slowMatches: slowMatches,
    sample: sample,
  });
})();
