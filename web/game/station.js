// Riddlehall game page, the station screen: the puzzle, the answer or lock, the hints and the
// reveal, and the solved message.

(function () {
  "use strict";

  const P = PLAY;
  const S = P.st;
  const { FINAL, G, LEVEL, N, NEXT_CARDS, STATIONS, TEAMS, actionsOf, answerForm, art, bigEmoji, button, card, el, hintsOf, messageLine, say, shake, text, tiles } = P;

  // The station's ribbon: its own number, and with teams also how far along the route it is.
  function ribbonOf(i, st) {
    const n = Number.isInteger(st.n) ? st.n : i + 1;
    return TEAMS ? "תחנה " + n + " · " + (S.prog.at + 1) + " מתוך " + N : "תחנה " + n + " מתוך " + N;
  }

  // The puzzle this team draws at the station (teams get their own scrambles and grids).
  function showFor(i, st) {
    if (!TEAMS) return st;
    const show = EZ.showOf(G, P.team(), i + 1);
    return show && typeof show === "object" ? Object.assign({}, st, { show }) : st;
  }

  // A game file carries its stations' pictures itself: the jigsaw's drawing reads them from here.
  if (G.pictures && typeof G.pictures === "object") globalThis.EZR_PICTURES = G.pictures;

  function stationScreen() {
    const i = P.stationAt(S.prog.at);
    const st = STATIONS[i];
    const hints = hintsOf(st);
    const c = card("card--station");
    c.appendChild(art("art-small"));
    c.appendChild(el("div", "ribbon", ribbonOf(i, st)));
    c.appendChild(el("h1", "card-title", text(st.title)));
    c.appendChild(el("div", "type-line", [text(st.icon), text(st.typeName)].filter(Boolean).join(" ")));
    if (text(st.how)) c.appendChild(el("p", "how", text(st.how)));
    if (text(st.clue).trim()) c.appendChild(el("div", "clue", text(st.clue)));
    // the station's own picture: inside the game file, from the file itself; else from the program
    const pic = EZR.picture(st, { pictures: G.pictures, token: P.LIVE ? P.TOKEN : "", height: "min(36vh, 110mm)" });
    if (pic) c.appendChild(pic);
    const drawn = showFor(i, st);
    const kind = drawn.show && typeof drawn.show.kind === "string" && drawn.show.kind ? drawn.show.kind : "none";
    let puzzle = null;
    if (kind !== "none") {
      puzzle = el("div", "puzzle");
      puzzle.appendChild(EZR.show(drawn));
      c.appendChild(puzzle);
    }
    if (LEVEL === "easy" && typeof st.key === "string" && EZR.keyKinds().indexOf(st.key) >= 0) {
      const keyBox = el("div", "keycards inline");
      keyBox.appendChild(EZR.key(st.key));
      c.appendChild(keyBox);
    }

    const msg = messageLine();
    let solved = false;
    // A team sees a choice's options in its own order; its pick is checked at the station's own.
    const order = TEAMS && st.lock && st.lock.kind === "choice" ? EZ.choicesOf(G, P.team(), i + 1) : null;
    const lock = GAMELOCK.make(order ? Object.assign({}, st.lock, { options: order }) : st.lock);
    let input = null;
    if (lock) {
      // A lock: its own input, checked as its combination's key.
      const form = el("form", "answer answer--lock");
      form.noValidate = true;
      const submit = el("button", "btn gold check", "בדיקה ✓");
      submit.type = "submit";
      form.append(lock.node, submit);
      form.addEventListener("submit", (e) => {
        e.preventDefault();
        if (solved || S.prog.paused) return;
        const value = lock.value();
        if (value === null) {
          say(msg, st.lock.kind === "choice" ? "בחרו אחת מהתשובות." : "עוד לא בחרתם כלום.");
          return lock.focus();
        }
        const key = order ? st.lock.options.indexOf(order[value]) : value;
        if (EZ.matches(EZ.lockKey(st.lock.kind, key), st.check)) {
          solved = true;
          return stationSolved(i);
        }
        wrong();
      });
      c.append(form, msg);
    } else {
      const typed = answerForm("התשובה", "התשובה שלכם", st.numeric === true, (value) => {
        if (solved || S.prog.paused) return;
        if (!value.trim()) return input.focus();
        if (EZ.accepts(st, value)) {
          solved = true;
          return stationSolved(i);
        }
        wrong();
        input.select();
      });
      input = typed.input;
      c.append(typed.form, msg);
    }

    // A kind that players handle on screen (EZP[kind], from a script of its own) gets its drawing
    // once the station shows, and may solve the station (as the right answer typed would) or speak
    // in the station's message line.
    function played() {
      const handle = window.EZP && EZP[kind];
      if (!puzzle || typeof handle !== "function") return;
      handle(puzzle, drawn.show, drawn, {
        solved() {
          if (solved || S.prog.paused) return;
          solved = true;
          stationSolved(i);
        },
        say(words) {
          say(msg, text(words));
        },
      });
    }

    function wrong() {
      P.play("failure");
      say(msg, "לא נכון. נסו שוב!");
      shake(c);
    }

    const toolRow = el("div", "tools");
    const hintBtn = button("btn soft", "", openHint);
    const revealBtn = button("btn soft", "🏳️ גלו לנו את התשובה (+3 דקות)", reveal);
    toolRow.append(hintBtn, revealBtn);
    const list = el("div", "hints");
    c.append(toolRow, list);

    function drawHints() {
      const n = P.opened(i);
      hintBtn.textContent = "💡 רמז (+1 דקה) · נשארו " + (hints.length - n);
      hintBtn.disabled = n >= hints.length;
      hintBtn.hidden = S.prog.noHints === true;
      // Without hints the reveal needs none of them first.
      revealBtn.hidden = S.prog.noReveal === true || (n < hints.length && S.prog.noHints !== true);
      for (let k = list.children.length; k < n; k++) {
        const h = el("div", "hint");
        h.append(el("b", "hint-label", "💡 רמז " + (k + 1) + ": "), el("span", "hint-text", EZ.unhide(hints[k])));
        list.appendChild(h);
      }
    }

    function openHint() {
      if (P.opened(i) >= hints.length || S.prog.noHints || S.prog.paused) return;
      S.prog.hints[String(i)] = P.opened(i) + 1;
      S.prog.penalty += 1;
      P.save();
      P.play("hint");
      P.drawClock();
      drawHints();
      if (hintBtn.disabled) revealBtn.focus();
    }

    function reveal() {
      if (S.prog.noReveal || S.prog.paused) return;
      S.prog.penalty += 3;
      if (TEAMS) S.prog.reveals = (S.prog.reveals || 0) + 1;
      P.save();
      const answer = EZ.unhide(st.reveal);
      if (lock) lock.set(answer);
      else input.value = answer;
      say(msg, "זו התשובה. לחצו \"בדיקה\" כדי להמשיך.", true);
      P.drawClock();
    }

    drawHints();
    P.showScreen("station", c);
    played();
    P.focusSoon(lock || input, 60);
  }

  function stationSolved(i) {
    const st = STATIONS[i];
    const piece = (Array.isArray(st.piece) ? st.piece : []).map(String);
    P.play("success");
    P.collect(piece);
    S.prog.at += 1;
    P.save();
    P.drawSlots();
    P.drawBars();
    P.confetti(40);
    const last = S.prog.at >= N;
    const caption = last ? (FINAL ? "לחידה האחרונה ←" : "לסיום ←") : "לתחנה הבאה ←";
    const go = button("btn gold big", caption, () => P.closeOverlay());
    const content = [bigEmoji("✅"), el("h2", "ov-title", "נכון! כל הכבוד!")];
    if (piece.length) {
      content.push(el("p", "ov-text", piece.length > 1 ? "קיבלתם אותיות סודיות:" : "קיבלתם אות סודית:"));
      content.push(tiles(piece, "tile tile--prize"));
    }
    const line = nextLine(i);
    if (line) content.push(el("p", "next-line", line));
    content.push(actionsOf(go));
    P.openOverlay(content, P.continueGame);
    P.focusGo(go);
  }

  // Where the next envelope waits, when the room hands out next-envelope cards.
  function nextLine(i) {
    return NEXT_CARDS ? text(EZ.nextLine(G, P.team(), i + 1)) : "";
  }

  Object.assign(P, { ribbonOf, stationScreen });
})();
