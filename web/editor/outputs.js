// Riddlehall editor, outputs and library: the side panel's actions (game, game file, print, PDF,
// Word, mixing again, the output folder) behind the ready gate, the print options, saving into the
// library, the rooms dialog, room files, and the new-room dialog.

(function () {
  "use strict";

  const S = ED.st;
  const $ = ED.$;
  const el = ED.el;

  const OPTIONS = ["guide", "pages", "keys", "hints", "labels", "diploma"];
  const NOT_A_ROOM = "הקובץ הזה לא נראה כמו קובץ חדר של התוכנה";
  const INK_KEY = "riddlehall:ink"; // the ink-saving choice, kept in this browser between runs
  const TWO_KEY = "riddlehall:two"; // two stations on a sheet, kept the same way
  const ANSWERS_KEY = "riddlehall:answers"; // the answer sheet, kept the same way
  const TEAM_KEY = "riddlehall:team"; // the team printed alone ("" or absent: every team)

  // The six sections, each from its box, and the ink-saving choice. The answer sheet, two stations
  // on a sheet and one team's set are sent only when chosen, so that a request without them is
  // what it always was.
  function options() {
    const out = {};
    OPTIONS.forEach((k) => {
      out[k] = $("opt-" + k).checked;
    });
    out.ink = $("opt-ink").checked;
    if ($("opt-answers").checked) out.answers = true;
    if ($("opt-two").checked) out.two = true;
    // The next-envelope cards go with the hint cards unless chosen otherwise (a room with them only).
    const next = $("opt-next").checked;
    if (!$("nextPick").hidden && next !== out.hints) out.next = next;
    const team = printTeam();
    if (team >= 0) out.team = team;
    return out;
  }

  // The 0-based team whose set alone is printed, -1 for every team (also when the room has none).
  function printTeam() {
    const count = ED.teamList().length;
    const v = $("opt-team").value;
    const t = v === "" ? -1 : Number(v);
    return count >= 2 && Number.isInteger(t) && t >= 0 && t < count ? t : -1;
  }

  // The team chosen in this browser ("": every team), kept while rooms with fewer teams come and go.
  let chosenTeam = null;

  // The team chooser shows only for a room of 2 or more teams: every team, or one of them by name.
  // A team the room does not have is every team.
  function drawPrintTeams() {
    $("nextPick").hidden = !(ED.st.room && ED.st.room.nextCards === true);
    const names = ED.teamList();
    const pick = $("teamPick");
    const select = $("opt-team");
    pick.hidden = names.length < 2;
    if (chosenTeam === null) {
      try {
        const store = storage();
        chosenTeam = (store && store.getItem(TEAM_KEY)) || "";
      } catch (e) {
        chosenTeam = "";
      }
    }
    const want = chosenTeam;
    const rows = [["", "כל הקבוצות"]].concat(
      names.map((n, i) => [String(i), String(n === undefined || n === null ? "" : n).trim() || EZ.teamName(i)])
    );
    const now = Array.from(select.options).map((o) => [o.value, o.textContent]);
    if (JSON.stringify(now) !== JSON.stringify(rows)) {
      select.replaceChildren(
        ...rows.map(([value, text]) => {
          const o = el("option", "", text);
          o.value = value;
          return o;
        })
      );
    }
    select.value = rows.some((r) => r[0] === want) ? want : "";
  }

  // A tick box whose choice is kept in this browser under key.
  function remember(id, key) {
    const box = $(id);
    const store = storage();
    try {
      box.checked = !!store && store.getItem(key) === "1";
    } catch (e) {
      box.checked = false;
    }
    box.addEventListener("change", () => {
      try {
        if (store) store.setItem(key, box.checked ? "1" : "0");
      } catch (e) {
        // full or refused: the choice holds for this window only
      }
    });
  }

  // Storage that is not there (or refuses) leaves the box unticked and forgets quietly.
  function storage() {
    try {
      return window.localStorage;
    } catch (e) {
      return null;
    }
  }

  function wireInk() {
    remember("opt-ink", INK_KEY);
    remember("opt-two", TWO_KEY);
    remember("opt-answers", ANSWERS_KEY);
    $("opt-team").addEventListener("change", () => {
      chosenTeam = $("opt-team").value;
      try {
        const store = storage();
        if (store) store.setItem(TEAM_KEY, $("opt-team").value);
      } catch (e) {
        // full or refused: the choice holds for this window only
      }
    });
    drawPrintTeams();
  }

  // The game master's code as the game keeps it: a slow check with a random salt, worked out through
  // WebCrypto once per code, as soon as the code is typed, so that no output waits for it.
  let gm = { code: "", check: "" };
  let gmPending = "";

  function randomSalt() {
    const bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    return Array.from(bytes, (b) => (b < 16 ? "0" : "") + b.toString(16)).join("");
  }

  function prepareGm(kit = S.kit) {
    const code = kit && typeof kit.gm === "string" ? kit.gm : "";
    if (!code || gm.code === code || gmPending === code) return;
    gmPending = code;
    let salt = "";
    try {
      salt = randomSalt();
    } catch (e) {
      return; // no random source here: the engine's own salt for the kit serves
    }
    EZ.slowCheckAsync(code, salt).then((check) => {
      if (gmPending === code) gm = { code, check };
    });
  }

  // The body of every output request: the kit just built, its game and the print options.
  function req(kit = S.kit) {
    prepareGm(kit);
    const check = kit && kit.gm === gm.code ? gm.check : undefined;
    return { kit, game: EZ.game(kit, check), options: options() };
  }

  function roomTitle() {
    return S.room.title === undefined || S.room.title === null ? "" : String(S.room.title).trim();
  }

  // Outputs run only when every station is ready and every field keeps its limit; otherwise the
  // first station that is not ready is opened and named (else the first field over its limit gets
  // the focus and is named), and nothing is sent.
  function ready() {
    if (!S.room) return false;
    ED.refresh();
    if (!(S.kit.problems > 0)) return fieldsReady();
    const i = S.kit.stations.findIndex((s) => s.problem);
    S.open = i;
    ED.drawStations();
    ED.refresh();
    ED.toast("תחנה " + (i + 1) + " עוד לא מוכנה: " + S.kit.stations[i].problem, true);
    ED.scrollToOpen();
    return false;
  }

  function fieldsReady() {
    const wrong = EZ.roomCheck(S.room);
    if (!wrong.length) return true;
    // a team's name over its limit: the first such name field (else the team count)
    const input =
      wrong[0].field === "teams"
        ? Array.from(document.querySelectorAll("#teamNames input")).find((i) => i.getAttribute("aria-invalid")) || $("teams")
        : document.getElementById(wrong[0].field);
    if (input) {
      input.focus({ preventScroll: true });
      input.scrollIntoView({ behavior: "auto", block: "center" });
    }
    ED.toast("עוד לא אפשר להפיק את החדר: " + wrong[0].text + ".", true);
    return false;
  }

  function ignore() {}

  // The toast for a written file, with buttons that open the file and the folder.
  function saved(reply, noun) {
    ED.busy();
    ED.toast(noun + " נשמר: " + reply.name, false, [
      { label: "פתיחה", gold: true, run: () => ED.call("/api/open", { path: reply.path }).catch(ignore) },
      { label: "התיקייה", run: () => ED.call("/api/open", {}).catch(ignore) },
    ]);
  }

  function play() {
    if (!ready()) return;
    ED.call("/api/play", req())
      .then((r) => window.open(r.url, "play", "width=1100,height=860"))
      .catch(ED.fail);
  }

  function exportGame() {
    if (!ready()) return;
    ED.call("/api/export", req())
      .then((r) => saved(r, "קובץ המשחק"))
      .catch(ED.fail);
  }

  function print() {
    if (!ready()) return;
    ED.call("/api/print", req())
      .then((r) => window.open(r.url, "print", "width=900,height=1000"))
      .catch(ED.fail);
  }

  // The PDF's busy box says what is being done. A PDF takes a second or two; should it take
  // longer, the box steps aside into a corner and the room can be edited meanwhile.
  let pdfRunning = false;

  function pdfCorner(text) {
    const box = el("div", "busy-box");
    box.setAttribute("role", "status");
    box.style.cssText = "position:fixed;z-index:450;bottom:24px;inset-inline-start:24px;font-size:15px;padding:12px 18px";
    const ring = el("span", "ring");
    ring.setAttribute("aria-hidden", "true");
    box.append(ring, el("span", "", text));
    document.body.append(box);
    return box;
  }

  function pdf() {
    if (!ready()) return;
    if (pdfRunning) {
      ED.toast("ה-PDF הקודם עוד בהכנה. עוד רגע הוא מוכן.");
      return;
    }
    const body = req();
    pdfRunning = true;
    let corner = null;
    ED.busy("מכינים את הדפים…");
    const stages = [
      setTimeout(() => ED.busy("שומרים את קובץ ה-PDF…"), 1200),
      setTimeout(() => {
        ED.busy();
        corner = pdfCorner("שומרים את קובץ ה-PDF… אפשר להמשיך לעבוד בינתיים.");
      }, 4000),
    ];
    const finish = () => {
      pdfRunning = false;
      stages.forEach(clearTimeout);
      if (corner) corner.remove();
    };
    ED.call("/api/pdf", body)
      .then((r) => {
        finish();
        saved(r, "ה-PDF");
      })
      .catch((err) => {
        finish();
        ED.fail(err);
      });
  }

  function word() {
    if (!ready()) return;
    const body = req();
    ED.busy("יוצרים קובץ Word...");
    // the drawn puzzles, key cards and locks go as pictures, painted here first
    ED.FIGURES.withFigures(body.kit, ED.FIGURES.roomIn(body))
      .then((kit) => ED.call("/api/docx", Object.assign(body, { kit })))
      .then((r) => saved(r, "קובץ ה-Word"))
      .catch(ED.fail);
  }

  function mix() {
    if (!S.room) return;
    S.room.seed = ED.newSeed();
    ED.changed();
    ED.toast("החידות עורבבו מחדש.");
  }

  // ---------------------------------------------------------------- the library

  function save() {
    if (!S.room) return;
    const name = roomTitle();
    if (!name) {
      ED.toast("תנו שם לחדר, ואז שמרו.", true);
      $("title").focus();
      return;
    }
    const store = (id) =>
      ED.call("/api/rooms/save", { id: id, name: name, room: S.room })
        .then((r) => {
          S.roomId = String(r.id);
          ED.changed();
          ED.toast("החדר נשמר ב\"החדרים שלי\".");
        })
        .catch(ED.fail);
    if (S.roomId) return store(S.roomId);
    // A room that is not from the library (a room file, a new room) under the name of a saved one
    // would make a second entry that cannot be told from the first: the page asks to replace it.
    ED.call("/api/state", {})
      .then((r) => {
        const same = (Array.isArray(r.rooms) ? r.rooms : []).find((item) => String(item.name) === name);
        if (!same) return store("");
        ED.ask(
          "כבר יש חדר בשם הזה",
          "ב\"החדרים שלי\" כבר שמור חדר בשם \"" + name + "\" (נשמר " + same.saved + "). להחליף אותו בחדר הזה? " +
            "כדי לשמור את שניהם, לחצו על \"ביטול\", תנו לחדר הזה שם אחר ושמרו שוב.",
          () => store(String(same.id))
        );
      })
      .catch(ED.fail);
  }

  function drawRooms(rooms) {
    const box = $("roomList");
    const list = Array.isArray(rooms) ? rooms : [];
    if (!list.length) {
      box.replaceChildren(el("p", "room-empty", "עוד לא שמרתם חדרים. לחצו על \"שמירה\" למעלה."));
      return;
    }
    const ul = el("ul", "room-list");
    list.forEach((item) => {
      const li = el("li", "room-row");
      li.dataset.id = item.id;
      const info = el("div", "room-info");
      info.append(el("span", "room-name", item.name), el("span", "room-time", "נשמר " + item.saved));
      const open = el("button", "btn open", "פתיחה");
      open.type = "button";
      open.addEventListener("click", () => openSaved(item));
      const del = el("button", "tool del");
      del.append(ED.icon("trash"));
      del.type = "button";
      del.title = "מחיקת " + item.name;
      del.setAttribute("aria-label", "מחיקת " + item.name);
      del.addEventListener("click", () => deleteSaved(item));
      li.append(info, open, del);
      ul.append(li);
    });
    box.replaceChildren(ul);
  }

  function openRooms() {
    ED.call("/api/state", {})
      .then((r) => {
        drawRooms(r.rooms);
        ED.openDialog("roomsDlg");
      })
      .catch(ED.fail);
  }

  function openSaved(item) {
    ED.call("/api/rooms/get", { id: item.id })
      .then((r) => {
        ED.setRoom(r.room, r.id);
        ED.closeDialog("roomsDlg");
        ED.toast("נפתח: " + item.name);
      })
      .catch(ED.fail);
  }

  function deleteSaved(item) {
    ED.ask("מחיקת חדר", "למחוק את \"" + item.name + "\" מהחדרים השמורים?", () => {
      ED.call("/api/rooms/delete", { id: item.id })
        .then((r) => {
          if (item.id === S.roomId) {
            // the room stays in the form, now unsaved; the autosave forgets the entry too
            S.roomId = "";
            ED.scheduleSave(150);
          }
          drawRooms(r.rooms);
          const dlg = $("roomsDlg");
          if (!dlg.hidden) (dlg.querySelector(".room-row .open") || $("fileSaveBtn")).focus();
        })
        .catch(ED.fail);
    });
  }

  // ---------------------------------------------------------------- room files

  function saveFile() {
    if (!S.room) return;
    // a room without a title gets the program's default file name
    ED.call("/api/roomfile", { title: roomTitle(), room: S.room })
      .then((r) => {
        ED.closeDialog("roomsDlg");
        saved(r, "קובץ החדר");
      })
      .catch(ED.fail);
  }

  // A room file holds the room in its `room` member; a bare room record is taken as it is. Its
  // stations' pictures come beside it, in `pictures`.
  function roomOfFile(text) {
    const value = JSON.parse(text);
    const room = value && value.room ? value.room : value;
    if (!room || typeof room !== "object" || !Array.isArray(room.stations)) throw new Error(NOT_A_ROOM);
    return { room, pictures: value.room ? value.pictures : null };
  }

  function fileChosen() {
    const input = $("fileInput");
    const file = input.files && input.files[0];
    input.value = ""; // so that choosing the same file again opens it again
    if (!file) return;
    file
      .text()
      .then((text) => {
        const got = roomOfFile(text);
        return ED.takePictures(got.pictures, got.room).then((lost) => ({ room: got.room, lost }));
      })
      .then(({ room, lost }) => {
        ED.setRoom(room, "");
        ED.closeDialog("roomsDlg");
        const extra = room.stations.length - ED.MAX_STATIONS;
        if (extra > 0) {
          // a room holds at most 20 stations: say which were left out rather than drop them silently
          ED.toast(
            "החדר נפתח עם 20 התחנות הראשונות שבקובץ (" +
              (extra === 1 ? "תחנה אחת נשארה בחוץ" : extra + " תחנות נשארו בחוץ") +
              "). כדי לשמור אותו אצלכם, לחצו על \"שמירה\".",
            true
          );
        } else if (lost > 0) {
          ED.toast(
            "החדר נפתח, אבל " +
              (lost === 1 ? "התמונה של תחנה אחת חסרה בקובץ" : "התמונות של " + lost + " תחנות חסרות בקובץ") +
              ". אפשר לבחור אותן מחדש בתחנות. כדי לשמור את החדר אצלכם, לחצו על \"שמירה\".",
            true
          );
        } else {
          ED.toast("החדר נפתח. כדי לשמור אותו אצלכם, לחצו על \"שמירה\".");
        }
      })
      .catch((err) => ED.toast(err && err.message === ALIVE.message ? err.message : NOT_A_ROOM, true));
  }

  // ---------------------------------------------------------------- new room

  function newRoom(sample) {
    ED.setRoom(sample ? EZ.sample() : ED.blankRoom(), "");
    ED.closeDialog("newDlg");
    if (!sample) $("title").focus();
  }

  function wireOutputs() {
    const on = (id, run) => $(id).addEventListener("click", run);
    on("playBtn", play);
    on("exportBtn", exportGame);
    on("printBtn", print);
    on("pdfBtn", pdf);
    // The printing browser starts as the pointer or the keyboard reaches the button, and, when the
    // room is ready, loads the kit's pages while the click is still to come: the click then has
    // only to print them. The same request goes once a minute at most (the browser stays a few
    // minutes after each use, and keeps the pages it loaded last).
    let soonAt = -Infinity;
    let soonSent = "";
    const soon = () => {
      let body = {};
      if (S.room) {
        const kit = EZ.build(S.room);
        if (!(kit.problems > 0)) body = req(kit);
      }
      const text = JSON.stringify(body);
      if (text === soonSent && performance.now() - soonAt < 60000) return;
      soonAt = performance.now();
      soonSent = text;
      ED.call("/api/pdf/soon", body).catch(ignore);
    };
    ["pointerenter", "focus"].forEach((type) => $("pdfBtn").addEventListener(type, soon));
    on("wordBtn", word);
    on("mixBtn", mix);
    on("folderBtn", () => ED.call("/api/open", {}).catch(ignore));
    on("saveBtn", save);
    on("roomsBtn", openRooms);
    on("newBtn", () => ED.openDialog("newDlg"));
    on("newSample", () => newRoom(true));
    on("newBlank", () => newRoom(false));
    on("fileSaveBtn", saveFile);
    on("fileOpenBtn", () => $("fileInput").click());
    $("fileInput").addEventListener("change", fileChosen);
    wireInk();
  }

  Object.assign(ED, { options, req, ready, wireOutputs, drawPrintTeams, prepareGm });
})();
