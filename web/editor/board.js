// Riddlehall editor, the class's results ("תוצאות הכיתה"): the result codes that the teams' games
// show, typed or pasted in, read against this room, and the teams ranked by time in a table that
// prints by itself and saves as a CSV file in the output folder. The codes are kept with the room.

(function () {
  "use strict";

  const S = ED.st;
  const $ = ED.$;
  const el = ED.el;

  const MAX_CODES = 100;

  // h:mm:ss, or m:ss under an hour.
  function clock(seconds) {
    const s = Math.max(0, Math.floor(seconds));
    const two = (n) => String(n).padStart(2, "0");
    const h = Math.floor(s / 3600);
    const m = Math.floor((s % 3600) / 60);
    return h ? h + ":" + two(m) + ":" + two(s % 60) : m + ":" + two(s % 60);
  }

  function codes() {
    return S.room && Array.isArray(S.room.results) ? S.room.results : [];
  }

  function teamName(t) {
    const names = ED.teamList();
    const n = names[t] === undefined || names[t] === null ? "" : String(names[t]).trim();
    return n || EZ.teamName(t);
  }

  // The kept codes read against the room as it is now: the teams' rows ranked by time (fewer
  // hints, then fewer reveals and skips, first among equal times), and the codes that no longer read.
  function rows() {
    const good = [];
    const bad = [];
    for (const code of codes()) {
      const r = EZ.readResult(S.kit, code);
      if (r.error) bad.push({ code, error: r.error });
      else good.push(r);
    }
    good.sort((a, b) => a.seconds - b.seconds || a.hints - b.hints || a.reveals + a.skips - (b.reveals + b.skips) || a.team - b.team);
    return { good, bad };
  }

  // Reads every code in the text (one a line, or several apart by spaces or commas) and keeps the
  // good ones; a team that already has a result gets the new one instead. Says what happened.
  function add() {
    if (!S.room || !S.kit) return;
    const input = $("boardIn");
    const parts = input.value
      .split(/[\n,;]+/)
      .map((p) => p.trim())
      .filter(Boolean);
    // a line may hold several codes apart by spaces, or one code typed in two groups
    const typed = [];
    for (const p of parts) {
      const squeezed = p.replace(/[\s\-–.]/g, "");
      if (squeezed.length > 10 && p.split(/\s+/).every((w) => w.replace(/[\-–.]/g, "").length === 10)) typed.push(...p.split(/\s+/));
      else typed.push(p);
    }
    const errors = [];
    let added = 0;
    const list = codes().slice();
    for (const t of typed) {
      const r = EZ.readResult(S.kit, t);
      if (r.error) {
        errors.push(t + ": " + r.error);
        continue;
      }
      if (list.indexOf(r.code) >= 0) {
        errors.push(t + ": הקוד הזה כבר בטבלה");
        continue;
      }
      const same = list.findIndex((c) => {
        const o = EZ.readResult(S.kit, c);
        return !o.error && o.team === r.team;
      });
      if (same >= 0) list.splice(same, 1);
      if (list.length >= MAX_CODES) {
        errors.push(t + ": בטבלה יש כבר " + MAX_CODES + " תוצאות");
        continue;
      }
      list.push(r.code);
      added++;
    }
    if (list.length) S.room.results = list;
    else delete S.room.results;
    input.value = errors.length ? typed.filter((t, i) => errors.some((e) => e.startsWith(t + ": "))).join("\n") : "";
    ED.setText($("boardErr"), errors.join("\n"));
    $("boardErr").hidden = errors.length === 0;
    if (errors.length) input.setAttribute("aria-invalid", "true");
    else input.removeAttribute("aria-invalid");
    if (added) ED.changed();
    else drawBoard();
  }

  function remove(code) {
    if (!S.room) return;
    const list = codes().filter((c) => c !== code);
    if (list.length) S.room.results = list;
    else delete S.room.results;
    ED.changed();
  }

  // The table's rows as text: a header, then place, team, colour, time, hints, reveals, skips, code.
  const HEAD = ["מקום", "קבוצה", "צבע", "זמן", "רמזים", "גילויי תשובה", "דילוגים", "קוד"];
  function lines(good) {
    return good.map((r, i) => [
      String(i + 1),
      teamName(r.team),
      EZ.teamColor(r.team).name,
      clock(r.seconds),
      String(r.hints),
      String(r.reveals),
      String(r.skips),
      r.code,
    ]);
  }

  // The board shows for a room of two teams or more.
  function drawBoard() {
    const box = $("board");
    const teams = ED.teamList().length;
    box.hidden = teams < 2;
    if (box.hidden || !S.kit) return;
    const { good, bad } = rows();
    const table = $("boardTable");
    const body = el("tbody");
    lines(good).forEach((cells, i) => {
      const tr = el("tr");
      cells.forEach((c, k) => {
        if (k === 2) return; // the colour is written out in the team's chip
        const td = el("td", k === 7 ? "code" : "", c);
        if (k === 1) {
          td.textContent = "";
          td.append(ED.teamChip(good[i].team), " ", c);
        }
        if (k === 3 || k === 7) td.dir = "ltr";
        tr.append(td);
      });
      const del = el("button", "tool del", "×");
      del.type = "button";
      del.title = "הסרה מהטבלה";
      del.setAttribute("aria-label", "הסרת התוצאה של " + cells[1]);
      del.addEventListener("click", () => remove(good[i].code));
      const td = el("td", "no-print");
      td.append(del);
      tr.append(td);
      body.append(tr);
    });
    table.replaceChildren(head(), body);
    table.hidden = good.length === 0;
    ED.setText($("boardEmpty"), good.length ? "" : "עוד אין תוצאות. כשקבוצה מסיימת, המשחק מראה לה קוד תוצאה: הקלידו אותו כאן.");
    $("boardEmpty").hidden = good.length > 0;
    ED.setText($("boardOld"), bad.length ? "קודים שכבר לא מתאימים לחדר (אולי השתנו הקבוצות או עורבבו החידות): " + bad.map((b) => b.code).join(", ") : "");
    $("boardOld").hidden = bad.length === 0;
    $("boardPrint").disabled = $("boardCsv").disabled = good.length === 0;
    ED.setText($("boardTitle"), "תוצאות הכיתה · " + (S.kit.title || ""));
  }

  function head() {
    const thead = el("thead");
    const tr = el("tr");
    HEAD.forEach((h, k) => {
      if (k === 2) return;
      const th = el("th", "", h);
      th.scope = "col";
      tr.append(th);
    });
    tr.append(el("th", "no-print"));
    thead.append(tr);
    return thead;
  }

  // Prints the board alone: the page's print style hides everything else while it is marked.
  function printBoard() {
    document.body.classList.add("print-board");
    try {
      window.print();
    } finally {
      document.body.classList.remove("print-board");
    }
  }

  function saveCsv() {
    if (!S.kit) return;
    const { good } = rows();
    if (!good.length) return;
    ED.busy("שומרים את הטבלה...");
    ED.call("/api/results", { title: S.kit.title, rows: [HEAD].concat(lines(good)) })
      .then((r) => {
        ED.busy();
        ED.toast("טבלת התוצאות נשמרה: " + r.name, false, [
          { label: "פתיחה", gold: true, run: () => ED.call("/api/open", { path: r.path }).catch(() => {}) },
          { label: "התיקייה", run: () => ED.call("/api/open", {}).catch(() => {}) },
        ]);
      })
      .catch(ED.fail);
  }

  function wireBoard() {
    $("boardAdd").addEventListener("click", add);
    $("boardIn").addEventListener("keydown", (e) => {
      if (e.key === "Enter" && !e.shiftKey) {
        e.preventDefault();
        add();
      }
    });
    $("boardPrint").addEventListener("click", printBoard);
    $("boardCsv").addEventListener("click", saveCsv);
  }

  Object.assign(ED, { drawBoard, wireBoard, clock });
})();
