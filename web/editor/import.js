// Riddlehall editor, stations from a spreadsheet: reads a CSV file (UTF-8 with or without a byte
// order mark, or the Hebrew Windows code page and UTF-16 that Excel also writes; comma, semicolon or
// tab between fields; quoted fields that hold line breaks) or the first sheet of an Excel .xlsx file
// (through read-excel-file, built into this page), one station a row under a header row of Hebrew
// column names. The dialog shows every row as the station it becomes, or with the reason it cannot
// be used, and adds the good ones in one step that the toast can undo. It also offers the template.
//
// ED.SHEET holds the reading itself, without the page, so that it can be tested on its own.

ED.SHEET = (function () {
  "use strict";

  const MAX_BYTES = 2 * 1024 * 1024;

  const MSG = {
    huge: "הקובץ גדול מדי: אפשר לייבא קובץ של עד 2MB.",
    empty: "הקובץ ריק: אין בו שורות לייבא.",
    broken: "לא הצלחנו לקרוא את הקובץ: אולי הוא פגום, או שאינו טבלה של Excel או קובץ CSV.",
    locked: "הקובץ נעול בסיסמה או שמור בפורמט ישן של Excel: שמרו אותו ב-Excel כקובץ xlsx בלי סיסמה, ונסו שוב.",
    headers:
      "בשורה הראשונה של הקובץ אין שמות עמודות שהתוכנה מכירה: הורידו את התבנית לייבוא, והעתיקו אליה את התחנות.",
    noRows: "בקובץ אין שורות של תחנות מתחת לשורת שמות העמודות.",
  };

  // The comparison form of a name: Hebrew letters (final ones regular), Latin letters and digits.
  function key(v) {
    return EZ.normalize(v);
  }

  // The columns the program reads, each under the names it is known by (in comparison form).
  // `ask` is the question of a question station and the secret of any other.
  const COLUMNS = {
    type: ["סוג", "סוג החידה", "סוג חידה", "סוג התחנה", "type", "kind"],
    title: ["כותרת", "כותרת התחנה", "שם התחנה", "title"],
    ask: ["שאלה או סוד", "השאלה או הסוד", "שאלה או מילה סודית", "שאלה או הודעה סודית", "חידה"],
    clue: ["שאלה", "השאלה", "שאלה או רמז", "השאלה או החידה", "question", "clue"],
    secret: ["מילה או הודעה סודית", "המילה או ההודעה הסודית", "סוד", "הסוד", "מילה סודית", "המילה הסודית",
      "הודעה סודית", "ההודעה הסודית", "מילה", "secret"],
    answer: ["תשובה", "התשובה", "answer"],
    hint1: ["רמז 1", "רמז", "רמז ראשון", "hint", "hint 1"],
    hint2: ["רמז 2", "רמז שני", "hint 2"],
    hide: ["איפה מחביאים", "איפה להחביא", "מקום ההחבאה", "מקום החבאה", "מחבוא", "מסתור", "hide"],
    alts: ["תשובות נוספות", "תשובה נוספת", "עוד תשובות", "alts"],
  };
  const COLUMN_OF = {};
  Object.keys(COLUMNS).forEach((c) => COLUMNS[c].forEach((n) => (COLUMN_OF[key(n)] = c)));

  // Kinds by their Hebrew names (the editor's names, and the short ones people write).
  const KINDS = {
    question: ["שאלה", "שאלה או חידה", "חידה", "question"],
    scramble: ["אותיות מבולבלות", "ערבוב", "ערבוב אותיות", "מבולבלות", "scramble"],
    atbash: ["צופן אתב\"ש", "אתב\"ש", "atbash"],
    numbers: ["צופן מספרים", "מספרים", "numbers"],
    gematria: ["גימטריה", "gematria"],
    grid: ["לוח אותיות נסתרות", "לוח אותיות", "לוח", "grid"],
    mirror: ["כתב ראי", "ראי", "מראה", "mirror"],
    morse: ["קוד מורס", "מורס", "morse"],
    braille: ["כתב ברייל", "ברייל", "braille"],
    shift: ["צופן הזזה", "הזזה", "צופן קיסר", "קיסר", "shift", "caesar"],
    symbols: ["צופן סימנים", "סימנים", "צופן החזיר", "pigpen", "symbols"],
    maze: ["מבוך", "maze"],
    jigsaw: ["פאזל תמונה", "פאזל", "תצרף", "jigsaw", "puzzle"],
  };
  const KIND_OF = {};
  Object.keys(KINDS).forEach((k) => KINDS[k].forEach((n) => (KIND_OF[key(n)] = k)));

  // The template: the column names and two example rows.
  const TEMPLATE = [
    ["סוג", "כותרת", "שאלה", "מילה או הודעה סודית", "תשובה", "רמז 1", "רמז 2", "איפה מחביאים", "תשובות נוספות"],
    ["שאלה", "השנה של המדינה", "באיזו שנה הוכרזה מדינת ישראל?", "", "1948", "שלוש שנים אחרי סוף מלחמת העולם השנייה.", "",
      "ביד, יחד עם דף הפתיחה", "תש\"ח"],
    ["אותיות מבולבלות", "מי ניצחו?", "המעטים שניצחו את הרבים", "מכבים", "", "יהודה היה אחד מהם.", "", "מתחת לשטיח", ""],
  ];
  const TEMPLATE_NAME = "תבנית לייבוא תחנות.csv";

  function csvField(v) {
    const s = String(v);
    return /[",\r\n]/.test(s) ? "\"" + s.replace(/"/g, "\"\"") + "\"" : s;
  }

  // UTF-8 with a byte order mark and Windows line ends, which Excel opens in Hebrew as it is.
  function templateText() {
    return "\ufeff" + TEMPLATE.map((row) => row.map(csvField).join(",")).join("\r\n") + "\r\n";
  }

  // ---------------------------------------------------------------- reading a text file

  function startsWith(bytes, list) {
    return bytes.length >= list.length && list.every((b, i) => bytes[i] === b);
  }

  // The text of a file's bytes: UTF-16 by its mark, UTF-8 (its mark dropped) when the bytes are
  // valid UTF-8, else the Hebrew Windows code page in which Excel saves a plain CSV. Null for
  // bytes that are no text at all.
  function decode(bytes) {
    if (startsWith(bytes, [0xff, 0xfe])) return new TextDecoder("utf-16le").decode(bytes.subarray(2));
    if (startsWith(bytes, [0xfe, 0xff])) return new TextDecoder("utf-16be").decode(bytes.subarray(2));
    if (bytes.indexOf(0) >= 0) return null;
    const body = startsWith(bytes, [0xef, 0xbb, 0xbf]) ? bytes.subarray(3) : bytes;
    try {
      return new TextDecoder("utf-8", { fatal: true }).decode(body);
    } catch (e) {
      return new TextDecoder("windows-1255").decode(body);
    }
  }

  // The separator of the first record: the most frequent of tab, semicolon and comma outside quotes
  // (a comma when none is there).
  function separatorOf(text) {
    const counts = { "\t": 0, ";": 0, ",": 0 };
    let quoted = false;
    for (let i = 0; i < text.length; i++) {
      const c = text[i];
      if (c === "\"") quoted = !quoted;
      else if (!quoted && (c === "\n" || c === "\r")) break;
      else if (!quoted && c in counts) counts[c]++;
    }
    let best = ",";
    ["\t", ";"].forEach((c) => {
      if (counts[c] > counts[best]) best = c;
    });
    return best;
  }

  // Rows of fields. A quoted field may hold separators, doubled quotes and line breaks; line
  // breaks inside a field become "\n".
  function parseDelimited(text) {
    const sep = separatorOf(text);
    const rows = [];
    let row = [];
    let field = "";
    let quoted = false;
    let i = 0;
    const endField = () => {
      row.push(field);
      field = "";
    };
    const endRow = () => {
      endField();
      rows.push(row);
      row = [];
    };
    while (i < text.length) {
      const c = text[i];
      if (quoted) {
        if (c === "\"") {
          if (text[i + 1] === "\"") {
            field += "\"";
            i += 2;
            continue;
          }
          quoted = false;
        } else if (c === "\r") {
          field += "\n";
          if (text[i + 1] === "\n") i++;
        } else {
          field += c;
        }
        i++;
        continue;
      }
      if (c === "\"" && field.trim() === "") {
        field = "";
        quoted = true;
      } else if (c === sep) {
        endField();
      } else if (c === "\r" || c === "\n") {
        if (c === "\r" && text[i + 1] === "\n") i++;
        endRow();
      } else {
        field += c;
      }
      i++;
    }
    if (field !== "" || row.length) endRow();
    return rows;
  }

  // ---------------------------------------------------------------- rows to stations

  function cellText(v) {
    if (v === undefined || v === null) return "";
    if (v instanceof Date) {
      if (isNaN(v.getTime())) return "";
      const two = (n) => String(n).padStart(2, "0");
      return two(v.getUTCDate()) + "/" + two(v.getUTCMonth() + 1) + "/" + v.getUTCFullYear();
    }
    return String(v).trim();
  }

  function blankRow(row) {
    return !row || row.every((v) => cellText(v) === "");
  }

  // The station's problem in the words of an import report ("" when it is ready).
  function reason(st, typed) {
    if (typed !== null) return "סוג החידה \"" + typed + "\" לא מוכר";
    const problem = EZ.check(st);
    if (!problem) return "";
    const label = EZ.TYPES[st.type] && EZ.TYPES[st.type].label;
    if (problem === "כתבו את התשובה") return "חסרה תשובה";
    if (problem === "כתבו את השאלה") return "חסרה שאלה";
    if (label && problem.indexOf("כתבו את " + label) === 0) {
      return String(st.secret).trim() ? label + " צריכה להיות באותיות עבריות" : "חסרה " + label;
    }
    return problem;
  }

  // Reads rows (arrays of cells, the header row first) into
  // { error } or { rows: [{ row, station, problem }], unknown: [column names it does not know] },
  // where row is the row's number in the sheet (the header row is row 1).
  function stationsOf(rows) {
    const list = Array.isArray(rows) ? rows : [];
    const first = list.findIndex((r) => !blankRow(r));
    if (first < 0) return { error: MSG.empty };
    const header = list[first].map(cellText);
    const at = {};
    const unknown = [];
    header.forEach((name, i) => {
      if (!name) return;
      const col = COLUMN_OF[key(name)];
      if (col && !(col in at)) at[col] = i;
      else if (!col) unknown.push(name);
    });
    if (!("ask" in at) && !("clue" in at) && !("secret" in at)) return { error: MSG.headers };
    const out = [];
    for (let r = first + 1; r < list.length; r++) {
      const row = list[r];
      if (blankRow(row)) continue;
      const get = (col) => (col in at ? cellText(row[at[col]]) : "");
      const kindText = get("type");
      const kind = kindText ? KIND_OF[key(kindText)] || null : "question";
      const st = { type: kind || "question", title: "", clue: "", secret: "", answer: "", hints: ["", ""], hide: "" };
      st.title = get("title");
      st.clue = get("clue");
      st.secret = get("secret");
      const ask = get("ask");
      if (ask) {
        if (st.type === "question" && !st.clue) st.clue = ask;
        else if (st.type !== "question" && !st.secret) st.secret = ask;
      }
      if (st.type !== "gematria") st.answer = get("answer");
      // a kind that shows its answer itself (the maze, the jigsaw) takes a secret word as its answer
      if (st.type !== "question" && EZ.TYPES[st.type].label === null) {
        if (!st.answer) st.answer = st.secret;
        st.secret = "";
      }
      st.hints = [get("hint1"), get("hint2")];
      st.hide = get("hide");
      const alts = get("alts")
        .split(/[;|\n]/)
        .map((a) => a.trim())
        .filter(Boolean);
      if (alts.length) st.alts = alts;
      out.push({ row: r + 1, station: st, problem: reason(st, kind ? null : kindText) });
    }
    if (!out.length) return { error: MSG.noRows };
    return { rows: out, unknown };
  }

  // ---------------------------------------------------------------- reading a file

  function isZip(bytes) {
    return startsWith(bytes, [0x50, 0x4b, 0x03, 0x04]);
  }

  // An encrypted Office file (and an old .xls) is an OLE compound file, not a ZIP.
  function isCompound(bytes) {
    return startsWith(bytes, [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]);
  }

  // Resolves with the rows of a file (a File or Blob), or rejects with the one sentence to show.
  function rowsOfFile(file) {
    if (!file) return Promise.reject(new Error(MSG.broken));
    if (file.size > MAX_BYTES) return Promise.reject(new Error(MSG.huge));
    if (file.size === 0) return Promise.reject(new Error(MSG.empty));
    return file.arrayBuffer().then(
      (buffer) => {
        const bytes = new Uint8Array(buffer);
        if (isCompound(bytes)) throw new Error(MSG.locked);
        if (isZip(bytes) || /\.xlsx$/i.test(file.name || "")) return rowsOfXlsx(file);
        const text = decode(bytes);
        if (text === null) throw new Error(MSG.broken);
        if (!text.trim()) throw new Error(MSG.empty);
        return parseDelimited(text);
      },
      () => {
        throw new Error(MSG.broken);
      }
    );
  }

  // The first sheet, through read-excel-file's page build (the global readXlsxFile).
  function rowsOfXlsx(file) {
    const read = typeof readXlsxFile === "function" ? readXlsxFile : null;
    if (!read) return Promise.reject(new Error(MSG.broken));
    let pending;
    try {
      pending = Promise.resolve(read(file));
    } catch (e) {
      return Promise.reject(new Error(MSG.broken));
    }
    return pending.then(
      (result) => {
        // the rows of the first sheet, whether it gives them alone or as [{ sheet, data }]
        const rows = Array.isArray(result) && result.length && result[0] && Array.isArray(result[0].data) ? result[0].data : result;
        if (!Array.isArray(rows)) throw new Error(MSG.broken);
        if (!rows.length || rows.every(blankRow)) throw new Error(MSG.empty);
        return rows;
      },
      (err) => {
        throw new Error(err && err.message === MSG.empty ? MSG.empty : MSG.broken);
      }
    );
  }

  // Resolves with what stationsOf gives for the file, or rejects with the sentence to show.
  function readFile(file) {
    return rowsOfFile(file).then((rows) => {
      const got = stationsOf(rows);
      if (got.error) throw new Error(got.error);
      return got;
    });
  }

  return { MSG, MAX_BYTES, TEMPLATE, TEMPLATE_NAME, templateText, decode, parseDelimited, stationsOf, readFile, KINDS };
})();

(function () {
  "use strict";

  if (typeof document === "undefined") return;

  const S = ED.st;
  const $ = ED.$;
  const el = ED.el;
  const SHEET = ED.SHEET;

  const SHOWN = 200; // rows listed in the preview
  let got = null; // what the chosen file gave: { name, rows, unknown }
  let mode = "add"; // "add": after the room's stations; "replace": instead of them

  function count(n, one, many) {
    return n === 1 ? one : n + " " + many;
  }

  // The room's stations that an import keeps beside it: none when the room holds one blank station.
  function kept() {
    const list = S.room ? S.room.stations : [];
    if (list.length === 1 && JSON.stringify(list[0]) === JSON.stringify(ED.blankStation(list[0].type))) return [];
    return list;
  }

  function rowNumbers(items) {
    const nums = items.map((x) => x.row);
    if (nums.length <= 6) return nums.join(", ");
    return nums.slice(0, 5).join(", ") + " ועוד " + (nums.length - 5);
  }

  // What an import would do now: { keep, take, left, bad }.
  function plan() {
    const keep = mode === "replace" ? [] : kept();
    const good = got.rows.filter((x) => !x.problem);
    const room = Math.max(0, ED.MAX_STATIONS - keep.length);
    return { keep, take: good.slice(0, room), left: good.slice(room), bad: got.rows.filter((x) => x.problem) };
  }

  function leftText(p) {
    if (!p.left.length) return "";
    return (
      (p.left.length === 1 ? "שורה טובה אחת נשארת" : p.left.length + " שורות טובות נשארות") +
      " בחוץ, כי בחדר אפשר עד " + ED.MAX_STATIONS + " תחנות (" + (p.left.length === 1 ? "שורה " : "שורות ") + rowNumbers(p.left) + ")."
    );
  }

  function rowLine(x, leftOut) {
    const st = x.station;
    const row = EZ.TYPES[st.type] || EZ.TYPES.question;
    const li = el("li", "imp-row" + (x.problem ? " bad" : leftOut ? " out" : ""));
    li.dataset.row = String(x.row);
    li.append(el("span", "imp-num", "שורה " + x.row));
    const body = el("span", "imp-body");
    const what = (st.title || (st.type === "question" ? st.clue : st.secret) || row.name).replace(/\s+/g, " ");
    body.append(el("span", "imp-title", what), el("span", "imp-sub", row.icon + " " + row.name + (x.problem ? "" : " · תשובה: " + EZ.answerOf(st))));
    if (x.problem) body.append(el("span", "imp-why", "⚠ שורה " + x.row + ": " + x.problem));
    else if (leftOut) body.append(el("span", "imp-why", "לא נכנסת: בחדר אפשר עד " + ED.MAX_STATIONS + " תחנות"));
    li.append(body);
    return li;
  }

  function drawView() {
    const view = $("importView");
    if (!got) {
      view.replaceChildren();
      return;
    }
    const p = plan();
    const parts = [];
    const total = got.rows.length;
    const good = total - p.bad.length;
    const sum = el("p", "imp-sum");
    sum.append(
      "בקובץ \"",
      el("bdi", "", got.name),
      "\" " + count(total, "שורה אחת של תחנה", "שורות של תחנות") + ": " +
        (good === total
          ? total === 1 ? "היא טובה." : "כולן טובות."
          : count(good, "אחת טובה", "טובות") + (p.bad.length === 1 ? ", ואחת" : ", ו-" + p.bad.length) + " עם בעיה (מסומנות באדום, ולא ייכנסו).")
    );
    parts.push(sum);
    if (got.unknown.length) {
      parts.push(el("p", "note", "העמודות האלה לא מוכרות לתוכנה, ולכן לא נקראו: " + got.unknown.join(", ") + "."));
    }
    const have = kept().length;
    if (have) {
      const box = el("div", "imp-mode");
      box.setAttribute("role", "radiogroup");
      box.setAttribute("aria-label", "איפה לשים את התחנות");
      [
        ["add", "להוסיף אחרי " + count(have, "התחנה שבחדר", "התחנות שבחדר")],
        ["replace", "במקום " + count(have, "התחנה שבחדר", "התחנות שבחדר")],
      ].forEach(([value, text]) => {
        const lab = el("label", "lv");
        const input = el("input");
        input.type = "radio";
        input.name = "importMode";
        input.value = value;
        input.checked = mode === value;
        input.addEventListener("change", () => {
          if (!input.checked) return;
          mode = value;
          drawView();
          const again = $("importView").querySelector('input[value="' + value + '"]');
          if (again) again.focus();
        });
        lab.append(input, el("span", "", text));
        box.append(lab);
      });
      parts.push(box);
    }
    const left = leftText(p);
    if (left) parts.push(el("p", "imp-left", left));
    const outRows = new Set(p.left.map((x) => x.row));
    const list = el("ol", "imp-list");
    // a sheet of thousands of rows shows its first ones: at most 20 stations go in anyway
    got.rows.slice(0, SHOWN).forEach((x) => list.append(rowLine(x, outRows.has(x.row))));
    if (got.rows.length > SHOWN) list.append(el("li", "imp-more", "ועוד " + (got.rows.length - SHOWN) + " שורות שלא מוצגות כאן."));
    parts.push(list);
    const go = el("button", "btn gold wide", p.take.length ? "הוספת " + count(p.take.length, "תחנה אחת", "תחנות") : "אין תחנות להוספה");
    go.type = "button";
    go.id = "importGo";
    go.disabled = !p.take.length;
    go.addEventListener("click", apply);
    parts.push(go);
    view.replaceChildren(...parts);
  }

  // Adds the good rows in one step; the toast's button puts the stations back as they were.
  function apply() {
    if (!got || !S.room) return;
    const p = plan();
    if (!p.take.length) return;
    const room = S.room;
    const before = { stations: JSON.parse(JSON.stringify(room.stations)), open: S.open };
    const added = p.take.map((x) => JSON.parse(JSON.stringify(x.station)));
    room.stations = p.keep.concat(added);
    S.open = p.keep.length;
    got = null;
    ED.closeDialog("importDlg");
    ED.drawStations();
    ED.changed();
    ED.scrollToOpen();
    let text = "נוספו " + count(added.length, "תחנה אחת", "תחנות") + " מהקובץ.";
    if (p.left.length) text += " " + leftText(p).replace("נשארת", "נשארה").replace("נשארות", "נשארו");
    if (p.bad.length) text += " " + (p.bad.length === 1 ? "שורה אחת עם בעיה לא נוספה." : p.bad.length + " שורות עם בעיה לא נוספו.");
    ED.toast(text, false, [{ label: "ביטול הייבוא", run: () => undo(room, before) }], true);
  }

  function undo(room, before) {
    if (S.room !== room) {
      ED.toast("אי אפשר לבטל את הייבוא: בינתיים נפתח חדר אחר.", true);
      return;
    }
    room.stations = before.stations;
    S.open = Math.min(before.open, room.stations.length - 1);
    ED.drawStations();
    ED.changed();
    ED.toast("הייבוא בוטל: התחנות חזרו להיות כמו קודם.");
  }

  function chosen() {
    const input = $("importInput");
    const file = input.files && input.files[0];
    input.value = ""; // the same file may be chosen again
    if (!file) return;
    SHEET.readFile(file).then(
      (r) => {
        got = { name: file.name, rows: r.rows, unknown: r.unknown };
        mode = "add";
        drawView();
        const go = $("importGo");
        if (go && !go.disabled) go.focus();
      },
      (err) => {
        got = null;
        drawView();
        ED.toast(err && err.message ? err.message : SHEET.MSG.broken, true);
      }
    );
  }

  function downloadTemplate() {
    const blob = new Blob([SHEET.templateText()], { type: "text/csv;charset=utf-8" });
    const url = URL.createObjectURL(blob);
    const a = el("a");
    a.href = url;
    a.download = SHEET.TEMPLATE_NAME;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    ED.toast("התבנית הורדה: \"" + SHEET.TEMPLATE_NAME + "\" בתיקיית ההורדות. פתחו אותה ב-Excel, כתבו תחנה בכל שורה, ושמרו.");
  }

  function openImport() {
    got = null;
    drawView();
    ED.openDialog("importDlg", $("importPick"));
  }

  function wireImport() {
    $("importBtn").addEventListener("click", openImport);
    $("importPick").addEventListener("click", () => $("importInput").click());
    $("importInput").addEventListener("change", chosen);
    $("templateBtn").addEventListener("click", downloadTemplate);
  }

  Object.assign(ED, { wireImport });
})();
