// Riddlehall print kit page: builds the A4 sheets of the stored kit once, on load, in the
// order of the print options; with auto=1 it opens the print dialog and closes after printing.
// Every element is made with EZR.el and every text is set as plain text; only the theme pictures
// (artSVG) go in as markup. The page calls no route of the host; the stations' own pictures come
// from its picture store.
//
// A kit with teams prints the organizer's sheets once and then each team's own set (its opening,
// station pages, cards, labels and diploma) in the order of the team's route, every sheet marked
// with the team's name; options.team prints one team's set alone. With options.two the puzzle
// pages go two to a sheet and the card sheets four to a sheet, each a whole page made smaller.
(function () {
  "use strict";

  var el = EZR.el;

  function data(id, fallback) {
    var node = document.getElementById(id);
    try {
      var v = JSON.parse(node.textContent);
      return v === null || v === undefined ? fallback : v;
    } catch (e) {
      return fallback;
    }
  }

  function obj(v) {
    return v && typeof v === "object" && !Array.isArray(v) ? v : {};
  }

  function list(v) {
    return Array.isArray(v) ? v : [];
  }

  function str(v) {
    return v === undefined || v === null ? "" : String(v);
  }

  var kit = obj(data("kit-data", {}));
  var CREDIT = str(data("credit-data", ""));
  var EMBLEM = str(data("emblem-data", ""));

  var options = obj(kit.options);
  var colors = obj(kit.colors);
  var stations = list(kit.stations).map(obj);
  var fin = kit.final && typeof kit.final === "object" ? kit.final : null;
  var keysOf = obj(kit.keys);
  var title = str(kit.title);
  var minutes = str(kit.minutes);
  var KEY_KINDS = EZR.keyKinds();
  // the kit's texts, which the Word kit reads from the same table (EZ.TEXTS)
  var say = EZ.say;
  var LOCK_NAMES = EZ.TEXTS.kit.lockNames;
  var LOCK_LINES = EZ.TEXTS.kit.lockLines;
  var BASE_MM = 6.2; // the puzzle area's base size
  var PX_MM = 96 / 25.4;

  function on(name) {
    return options[name] === true;
  }

  function needsKey(kind) {
    return (
      keysOf[kind] === true ||
      stations.some(function (s) {
        return s.key === kind;
      })
    );
  }

  var neededKeys = KEY_KINDS.filter(needsKey);

  // The teams (only a kit of two teams or more has them), and the one team to print alone.
  var teams = list(kit.teams).map(obj);
  if (teams.length < 2) teams = [];
  var alone = -1;
  if (teams.length && typeof options.team === "number" && Math.floor(options.team) === options.team) {
    if (options.team >= 0 && options.team < teams.length) alone = options.team;
  }
  var nextCards = kit.nextCards === true;
  // The next-envelope cards are a choice of their own; options from before it print them with the
  // hint cards.
  var nextOn = nextCards && (typeof options.next === "boolean" ? options.next : on("hints"));
  var gm = str(kit.gm);

  // What a team's set is printed from: the team (-1 without teams), its name, and the stations
  // in the order it visits them.
  function setOf(t) {
    if (t < 0) return { team: -1, name: "", order: stations };
    var byNumber = {};
    stations.forEach(function (st) {
      byNumber[Number(st.n)] = st;
    });
    var order = EZ.routeOf(kit, t)
      .map(function (n) {
        return byNumber[n];
      })
      .filter(Boolean);
    return { team: t, name: str(teams[t].name) || EZ.teamName(t), order: order };
  }

  // The team's colour as the kit carries it (a kit made before colours takes the team's by its place).
  function colorOf(t) {
    var c = obj(obj(teams[t]).color);
    var d = EZ.teamColor(t);
    return c.hex ? { name: str(c.name), hex: str(c.hex), mark: str(c.mark), ink: str(c.ink) || d.ink } : d;
  }

  // The team's mark on its colour, then its name and its colour's name written out: what tells
  // the team's envelopes and sheets apart, in colour and in black and white.
  function teamChip(parent, t, name) {
    var c = colorOf(t);
    var chip = add(parent, "span", "team-chip");
    var dot = add(chip, "span", "team-dot", c.mark);
    dot.style.background = c.hex;
    dot.style.color = c.ink;
    add(chip, "span", "team-label", name === undefined ? str(teams[t].name) || EZ.teamName(t) : name);
    add(chip, "span", "team-color", c.name);
    return chip;
  }

  // The place where station n's envelope of team t hides ("" when none is written).
  function placeOf(t, n) {
    return str(EZ.placeOf(kit, t, n)).trim();
  }

  // Whether any station hides its teams' envelopes in places of their own.
  function ownPlaces() {
    return stations.some(function (st) {
      var n = Number(st.n);
      return teams.some(function (t, i) {
        return placeOf(i, n) !== str(st.hide).trim();
      });
    });
  }

  function lockOf(st) {
    var lock = obj(st.lock);
    return Object.prototype.hasOwnProperty.call(LOCK_NAMES, lock.kind) ? lock : null;
  }

  function altsOf(st) {
    return list(st.alts).map(str).filter(function (a) {
      return a.trim() !== "";
    });
  }

  // ---------------------------------------------------------------- colours and title

  var root = document.documentElement;
  ["a", "b", "c", "soft"].forEach(function (k) {
    if (typeof colors[k] === "string" && colors[k]) root.style.setProperty("--" + k, colors[k]);
  });
  if (typeof colors.b === "string" && colors.b) root.style.setProperty("--ink", colors.b);
  document.title = title + say("titleSuffix");

  // Text in a theme colour must read on white and on the soft shade, on a black-and-white printer
  // too (4.5:1 at least): a and c become darker where they would not (the light golds of c always
  // do), keeping their hue. Frames, fills and pictures keep the theme's own colours.
  var grounds = ["#ffffff"].concat(EZR.color.rgb(colors.soft) ? [colors.soft] : []);
  ["a", "c"].forEach(function (k) {
    var v = EZR.color.legible(colors[k], grounds);
    if (v) root.style.setProperty("--" + k + "-ink", v);
  });

  // Ink saving: thin frames and no filled backgrounds (print.css)
  if (on("ink")) root.classList.add("ink");

  // ---------------------------------------------------------------- building blocks

  var host = document.getElementById("sheets");
  var added = 0;
  var two = on("two");
  var runs = []; // with options.two: the runs of sheets that go several to a printed sheet
  var run = null;

  // Each sheet is kept out of layout from the moment it is made, by a style of its own (a style
  // rule would have the browser style all their content first): a sheet measured while the sheets
  // are built (a long table, a sheet of cards) is then laid out alone, and the fitting below lays
  // out only the sheets it fits.
  function hide(s) {
    s.style.display = "none";
  }
  function unhide(s) {
    s.style.display = "";
    if (!s.getAttribute("style")) s.removeAttribute("style");
  }

  function sheet(kind, extra) {
    var s = el("section", "sheet sheet--" + kind + (extra ? " " + extra : ""));
    hide(s);
    host.appendChild(s);
    added += 1;
    if (run) run.sheets.push(s);
    return s;
  }

  // Sheets made inside fn go `up` to a printed sheet when options.two is on.
  function several(up, fn) {
    if (!two) return fn();
    run = { up: up, sheets: [] };
    fn();
    if (run.sheets.length) runs.push(run);
    run = null;
  }

  // The team's name on a sheet of its set, in the sheet's top corner.
  function teamMark(s, set) {
    if (set && set.name) teamChip(add(s, "div", "team-name"), set.team, set.name);
  }

  // The team's name on a card of its set, which is cut out and may go astray.
  function cardTeam(card, set) {
    if (set && set.name) teamChip(add(card, "div", "card-team"), set.team, set.name);
  }

  function add(parent, tag, cls, text) {
    var node = el(tag, cls, text);
    parent.appendChild(node);
    return node;
  }

  function footer(s) {
    var f = add(s, "footer", "foot");
    var img = add(f, "img", "foot-emblem");
    img.alt = "";
    img.src = EMBLEM;
    // The web address at the end runs left to right: isolate it, or the quote before it jumps
    // across the Latin text in this right-to-left line.
    var credit = add(f, "span", "foot-credit");
    var cut = CREDIT.lastIndexOf(" · ");
    if (cut < 0) {
      credit.textContent = CREDIT;
    } else {
      credit.appendChild(document.createTextNode(CREDIT.slice(0, cut + 3)));
      add(credit, "bdi", "", CREDIT.slice(cut + 3)).dir = "ltr";
    }
    return f;
  }

  function picture(parent, small) {
    var box = add(parent, "div", "art-pic" + (small ? " art-pic--small" : ""));
    box.innerHTML = artSVG(str(kit.theme)); // the only markup the page inserts
    return box;
  }

  function clueBox(parent, text) {
    add(parent, "div", "clue", text);
  }

  // A text line with a blank to write on: "label" then the line.
  function blankLine(parent, cls, label) {
    var line = add(parent, "div", cls, label);
    add(line, "span", "blank");
    return line;
  }

  function hintList(order) {
    var out = [];
    (order || stations).forEach(function (s) {
      list(s.hints).forEach(function (h, i) {
        out.push({ n: s.n, k: i + 1, text: str(h) });
      });
    });
    return out;
  }

  function pieceOf(s) {
    return list(s.piece).map(str);
  }

  // ---------------------------------------------------------------- 1. the organizer's guide

  function guide() {
    var s = sheet("flow", "sheet--guide");
    add(s, "h1", "sheet-title", title);
    var tag = add(s, "div", "tag");
    add(tag, "span", "warn", say("guideTag"));

    var info = say("summary", { stations: stations.length, minutes: minutes });
    if (str(kit.players)) info += " · " + str(kit.players);
    info += " · " + say("level", { level: typeof kit.level === "string" ? say("levelNames." + kit.level) : "" });
    add(s, "p", "info", info);
    if (gm) add(s, "p", "gm", say("gmLong", { gm: gm }));

    add(s, "h2", "section", say("prepare"));
    var steps = add(s, "ol", "steps");
    [
      say("stepPrint") + (fin ? say("stepPrintLetters") : "") + ".",
      teams.length
        ? say("stepEnvelopeTeams", {
            colours: teams
              .map(function (t, i) {
                var c = colorOf(i);
                return c.mark + " " + c.name;
              })
              .join(", "),
          })
        : say("stepEnvelope"),
      say("stepPut") + (fin ? say("stepPutLetter") : "") + (neededKeys.length ? say("stepPutKeys") : "") + ".",
      teams.length ? say("stepHideColours") : say("stepHide"),
      say("stepAnswer"),
      say("stepTimer", { minutes: minutes }),
    ].forEach(function (t) {
      add(steps, "li", "", t);
    });

    add(s, "h2", "section", say("stationsHeading"));
    var table = add(s, "table", "guide-table");
    var headRow = add(add(table, "thead"), "tr");
    EZ.TEXTS.kit.guideHead
      .filter(function (h, i) {
        return fin || i !== 3; // the letter's column only with a final word
      })
      .forEach(function (h) {
        add(headRow, "th", "", h);
      });
    var body = add(table, "tbody");
    var own = teams.length > 0 && ownPlaces();
    stations.forEach(function (st, i) {
      var tr = add(body, "tr");
      add(tr, "td", "", str(st.n) + ". " + str(st.title));
      add(tr, "td", "type", str(st.icon) + " " + str(st.typeName));
      var ans = add(tr, "td", "ans", str(st.answer));
      answerCell(ans, st);
      // the other answers, for a row that goes on over the next sheet
      var more = ans.querySelector(".ans-more");
      if (more && !lockOf(st)) more.alts = altsOf(st);
      if (fin) add(tr, "td", "let", pieceOf(st).join(" "));
      var hide = str(st.hide);
      var where;
      if (i === 0 && !teams.length) where = say("givenFirst") + (hide ? " (" + hide + ")" : "");
      else where = hide || "—";
      var cell = add(tr, "td", "where", where);
      if (teams.length && own) placesCell(cell, Number(st.n));
    });

    if (teams.length) {
      add(s, "h2", "section", say("routes"));
      routesTable(s);
    }

    if (fin) {
      add(s, "h2", "section", say("final"));
      var clue = str(fin.clue);
      add(
        s,
        "p",
        "",
        say("finalLine", { word: str(fin.word) }) + (clue ? say("finalClue", { clue: clue }) : "") + "."
      );
    }

    add(s, "h2", "section", say("hintsHeading"));
    var hints = add(s, "ul", "hints");
    hintList().forEach(function (h) {
      var li = add(hints, "li");
      add(li, "b", "", say("hintLine", { n: str(h.n), k: h.k }));
      li.appendChild(document.createTextNode(h.text));
    });

    add(s, "h2", "section", say("atEnd"));
    add(s, "p", "message", str(kit.message));
    footer(s);
  }

  // Under an answer: the other answers that open the station too, and for a lock its kind (and,
  // for a choice, the number of the right option, as a padlock with digits would take it).
  // The right option's number; with teams each team's, since each sees the options in its own order.
  function choiceNumbers(st) {
    var orders = teams.some(function (t) {
      return Array.isArray(t.choices);
    });
    if (!orders) return str(st.code);
    var right = list(obj(st.lock).options)[Number(st.code) - 1];
    return teams
      .map(function (t, i) {
        return (str(t.name) || EZ.teamName(i)) + ": " + (EZ.choicesOf(kit, i, Number(st.n)).indexOf(right) + 1);
      })
      .join(", ");
  }

  // A pattern lock's line drawn small beside its dots' numbers, as the organizer compares it with
  // the one the players drew.
  function drawnPattern(cell, st) {
    var code = str(st.code);
    if (!/^[1-9]{2,9}$/.test(code)) return;
    var figure = EZR.patternFigure(code);
    figure.setAttribute("class", "lk-dots ans-dots");
    figure.setAttribute("role", "img");
    figure.setAttribute("aria-label", str(st.answer));
    cell.appendChild(figure);
  }

  function answerCell(cell, st) {
    var alts = altsOf(st);
    var lock = lockOf(st);
    if (lock) {
      var line = LOCK_NAMES[lock.kind];
      if (lock.kind === "choice" && str(st.code)) line += say("choiceNumber", { code: choiceNumbers(st) });
      add(cell, "div", "ans-more", line);
      if (lock.kind === "pattern") drawnPattern(cell, st);
    } else if (alts.length) {
      add(cell, "div", "ans-more", say("moreAnswers", { alts: alts.join(" · ") }));
    }
  }

  // A station whose teams hide their envelopes in places of their own: each team's place.
  function placesCell(cell, n) {
    cell.textContent = "";
    teams.forEach(function (t, i) {
      var line = add(cell, "div", "where-team");
      teamChip(line, i);
      line.appendChild(document.createTextNode(" " + (placeOf(i, n) || "—")));
    });
  }

  // The teams' routes: where each team starts and the stations in its order.
  function routesTable(s) {
    var table = add(s, "table", "guide-table routes-table");
    var headRow = add(add(table, "thead"), "tr");
    EZ.TEXTS.kit.routeHead.forEach(function (h) {
      add(headRow, "th", "", h);
    });
    var body = add(table, "tbody");
    teams.forEach(function (t, i) {
      var route = EZ.routeOf(kit, i);
      var tr = add(body, "tr");
      teamChip(add(tr, "td", "team"), i);
      add(tr, "td", "start", route.length ? str(route[0]) : "—");
      add(tr, "td", "route", route.join(" ← "));
    });
  }

  // ---------------------------------------------------------------- tables longer than a page

  // A sheet whose tables run longer than its page (many teams, long places) goes on over sheets of
  // its own, each one page at the sheet's own text size: a table breaks between its rows, and each
  // sheet after the first has the title, marked as continued, the table's head and the footer.
  var ONE_PAGE = 275 * PX_MM + 0.5; // the height of a sheet's page on screen
  // The lines of a row's cells (one a team or an envelope, the other answers one by one) that run
  // past `end` go into a row of their own after it, which repeats the row's first cell; null (and
  // the row as it was) when what stays would not end by `end` or nothing would go.
  function splitRow(tr, end) {
    var copy = tr.cloneNode(false);
    var moved = false;
    var kept = true;
    var undo = [];
    function bottom(node) {
      var r = document.createRange();
      r.selectNodeContents(node);
      return r.getBoundingClientRect().bottom;
    }
    Array.prototype.forEach.call(tr.cells, function (td, i) {
      var cell = copy.appendChild(td.cloneNode(false));
      var lines = Array.prototype.slice.call(td.childNodes);
      var split = lines.length > 1 && lines.every(function (x) {
        return x.tagName === "DIV";
      });
      if (split) {
        var at = lines.findIndex(function (x) {
          return x.getBoundingClientRect().bottom > end;
        });
        if (at === 0) kept = false;
        if (at < 1) return;
        lines.slice(at).forEach(function (x) {
          cell.appendChild(x);
        });
        undo.push(function () {
          lines.slice(at).forEach(function (x) {
            td.appendChild(x);
          });
        });
        moved = true;
        return;
      }
      if (i === 0) cell.textContent = td.textContent;
      if (bottom(td) <= end) return;
      // other answers past the end: as many as end by it stay, the rest go on
      var more = td.querySelector(".ans-more");
      var alts = more && more.alts;
      if (!alts) return (kept = false);
      var text = more.textContent;
      var k = alts.length;
      while (k > 0 && bottom(td) > end) {
        k -= 1;
        if (k) more.textContent = say("moreAnswers", { alts: alts.slice(0, k).join(" · ") });
        else more.remove();
      }
      undo.push(function () {
        more.textContent = text;
        td.appendChild(more);
      });
      if (bottom(td) > end) return (kept = false);
      add(cell, "div", "ans-more", say("moreAnswers", { alts: alts.slice(k).join(" · ") })).alts = alts.slice(k);
      moved = true;
    });
    if (!moved || !kept) {
      undo.forEach(function (f) {
        f();
      });
      return null;
    }
    tr.parentNode.insertBefore(copy, tr.nextSibling);
    return copy;
  }

  function flowOver(s) {
    unhide(s);
    flowOn(s);
    hide(s);
  }
  function flowOn(s) {
    for (var guard = 0; guard < 50 && height(s) > ONE_PAGE; guard++) {
      var top = s.getBoundingClientRect().top;
      var foot = s.querySelector(":scope > .foot");
      var end = top + ONE_PAGE - (s.getBoundingClientRect().bottom - foot.getBoundingClientRect().top) - 2 * PX_MM;
      var units = [];
      Array.prototype.forEach.call(s.children, function (c) {
        if (c === foot || c.classList.contains("sheet-title")) return;
        if (c.tagName === "TABLE" && c.tBodies[0]) {
          Array.prototype.forEach.call(c.tBodies[0].rows, function (r) {
            units.push(r);
          });
        } else units.push(c);
      });
      var cut = -1;
      var rest = null;
      for (var i = 0; i < units.length; i++) {
        if (units[i].getBoundingClientRect().bottom > end) {
          cut = i;
          break;
        }
      }
      // a row that starts on this page is cut between the lines of its cells, when it has such
      if (cut >= 0 && units[cut].tagName === "TR" && units[cut].getBoundingClientRect().top < end) {
        var rest = splitRow(units[cut], end);
        if (rest) units[cut] = rest;
      }
      // nothing to move, or a first part taller than a page by itself: fitting shrinks it
      if (cut < 0 || (cut === 0 && !rest)) return;
      // What stays on this page goes to a sheet of its own before this one, which goes on with the
      // rest: what goes on stays where it was laid out, and only it is measured again.
      var done = el("section", s.className);
      hide(done);
      s.parentNode.insertBefore(done, s);
      added += 1;
      var more = s.querySelector(":scope > .sheet-title").textContent.replace(/ \(המשך\)$/, "") + " (המשך)";
      var from = units[cut];
      var stop = from.tagName === "TR" ? from.closest("table") : from;
      while (s.firstChild !== stop) done.appendChild(s.firstChild);
      if (from.tagName === "TR") {
        var part = add(done, "table", stop.className);
        if (stop.tHead) part.appendChild(stop.tHead.cloneNode(true));
        var body = add(part, "tbody");
        var rows = stop.tBodies[0];
        while (rows.firstChild !== from) body.appendChild(rows.firstChild);
      }
      footer(done);
      s.insertBefore(el("h1", "sheet-title", more), s.firstChild);
    }
  }

  // ---------------------------------------------------------------- the set-up and reset sheet

  // Every hiding place with the envelopes that go there, team by team, a box to tick for each,
  // and what to put back to play the room again. Only a kit of several teams has it.
  function setupSheet() {
    var s = sheet("flow", "sheet--setup sheet--fit");
    add(s, "h1", "sheet-title", say("setupTitle"));
    add(add(s, "div", "tag"), "span", "warn", say("setupTag", { title: title }));
    add(s, "p", "", say("setupHow"));
    var places = [];
    var byPlace = {};
    var atStart = [];
    teams.forEach(function (t, i) {
      var route = EZ.routeOf(kit, i);
      route.forEach(function (n, k) {
        var st = stations[n - 1];
        if (!st) return;
        var item = { team: i, n: n, title: str(st.title) };
        if (k === 0) return atStart.push(item);
        var where = placeOf(i, n) || "—";
        if (!Object.prototype.hasOwnProperty.call(byPlace, where)) {
          byPlace[where] = [];
          places.push(where);
        }
        byPlace[where].push(item);
      });
    });
    var table = add(s, "table", "guide-table setup-table");
    var headRow = add(add(table, "thead"), "tr");
    EZ.TEXTS.kit.setupHead.forEach(function (h) {
      add(headRow, "th", "", h);
    });
    var body = add(table, "tbody");
    function row(where, items) {
      var tr = add(body, "tr");
      add(tr, "td", "where", where);
      var cell = add(tr, "td", "envs");
      items
        .sort(function (a, b) {
          return a.n - b.n || a.team - b.team;
        })
        .forEach(function (it) {
          var line = add(cell, "div", "env");
          add(line, "span", "tick", "☐");
          teamChip(line, it.team);
          line.appendChild(document.createTextNode(say("setupStation", { n: it.n }) + (it.title ? " (" + it.title + ")" : "")));
        });
    }
    row(say("setupAtStart"), atStart);
    places.forEach(function (where) {
      row(where, byPlace[where]);
    });
    add(s, "h2", "section", say("again"));
    var steps = add(s, "ol", "steps");
    [
      say("againCollect") + (fin ? say("againCollectLetter") : "") + ".",
      neededKeys.length ? say("againKeys") : "",
      say("againHints") + (nextCards ? say("againHintsNext") : "") + ".",
      say("againHide"),
      say("againGame"),
    ]
      .filter(Boolean)
      .forEach(function (t) {
        add(steps, "li", "", t);
      });
    footer(s);
    flowOver(s);
  }

  // ---------------------------------------------------------------- the answer sheet

  function answersSheet() {
    // a long answer sheet goes on over sheets of its own rather than shrink out of reading
    var s = sheet("flow", "sheet--answers");
    add(s, "h1", "sheet-title", say("answersTitle"));
    var tag = add(s, "div", "tag");
    add(tag, "span", "warn", say("notForPlayers", { title: title }));
    if (gm) add(s, "p", "gm", say("gmShort", { gm: gm }));
    var table = add(s, "table", "guide-table answers-table");
    var headRow = add(add(table, "thead"), "tr");
    EZ.TEXTS.kit.answerHead
      .filter(function (h, i) {
        return fin || i !== 2; // the letter's column only with a final word
      })
      .forEach(function (h) {
        add(headRow, "th", "", h);
      });
    var body = add(table, "tbody");
    var own = teams.length > 0 && ownPlaces();
    stations.forEach(function (st) {
      var tr = add(body, "tr");
      add(tr, "td", "", str(st.n) + ". " + str(st.title));
      answerCell(add(tr, "td", "ans", str(st.answer)), st);
      if (fin) add(tr, "td", "let", pieceOf(st).join(" "));
      var cell = add(tr, "td", "where", str(st.hide) || "—");
      if (own) placesCell(cell, Number(st.n));
    });
    if (fin) add(s, "p", "answers-final", say("secretWord", { word: str(fin.word) }));
    if (teams.length) {
      add(s, "h2", "section", say("routes"));
      routesTable(s);
    }
    footer(s);
    flowOver(s);
  }

  // ---------------------------------------------------------------- 2.-4. the puzzle pages

  function opening(set) {
    var s = sheet("deco", "sheet--opening");
    teamMark(s, set);
    picture(s, false);
    add(s, "h1", "sheet-title", title);
    add(s, "div", "tag", say("escapeRoom"));
    if (str(kit.story)) add(s, "p", "story", str(kit.story));
    if (str(kit.goal)) add(s, "div", "goal", str(kit.goal));
    add(s, "div", "timer", say("timer", { minutes: minutes }));
    footer(s);
  }

  // Letter grids are drawn at 1.15 times the base size, smaller when that would not fit the width:
  // the table is (columns + 1) cells of 1.9em, kept within 160 mm of the 166 mm text width.
  function fitGrid(box, show) {
    var grid = obj(obj(show).grid);
    var cols = list(grid.cols).length || Number(grid.size) || 0;
    var table = box.querySelector(".pz-grid");
    if (!table || !cols) return;
    var max = 160 / (1.9 * (cols + 1)) / BASE_MM; // in em of the puzzle area
    if (max < 1.15) table.style.fontSize = max.toFixed(4) + "em";
  }

  // The station's own picture, from the program's picture store, which the token this page was
  // opened with reaches (the printing browser opens it the same way). Laid out at its printed size
  // before it has loaded, so that the sheets are fitted with it.
  function stationPicture(parent, st) {
    var fig = EZR.picture(st, { height: "85mm" });
    if (fig) parent.appendChild(fig);
  }

  function puzzleSheet(st, set) {
    var s = sheet("deco", "sheet--station");
    teamMark(s, set);
    picture(s, true);
    add(s, "div", "ribbon", say("ribbon", { n: str(st.n), of: stations.length }));
    add(s, "h1", "sheet-title", str(st.title));
    add(s, "div", "tag", str(st.icon) + " " + str(st.typeName));
    add(s, "p", "how", str(st.how));
    if (str(st.clue)) clueBox(s, str(st.clue));
    stationPicture(s, st);
    var area = add(s, "div", "pz-area");
    var show = set && set.team >= 0 ? EZ.showOf(kit, set.team, Number(st.n)) : st.show;
    var kind = obj(show).kind;
    if (typeof kind === "string" && kind && kind !== "none") {
      var box = EZR.show(show === st.show ? st : { show: show });
      area.appendChild(box);
      if (kind === "grid") fitGrid(box, show);
    }
    if (kit.level === "easy" && KEY_KINDS.indexOf(st.key) >= 0) {
      add(area, "div", "pz-key").appendChild(EZR.key(st.key));
    }
    var lock = lockOf(st);
    if (lock) {
      // the empty lock stands where the answer line would, to fill in before opening a real one
      var line = add(s, "div", "answer answer--lock", LOCK_LINES[lock.kind]);
      // each team's sheet lists a choice's options in the team's own order
      if (lock.kind === "choice" && set && set.team >= 0) lock = { kind: "choice", options: EZ.choicesOf(kit, set.team, Number(st.n)) };
      var drawn = EZR.lock(lock);
      if (drawn) line.appendChild(drawn);
    } else {
      blankLine(s, "answer", "התשובה:");
    }
    footer(s);
  }

  // The number of letters of each word of the final word, when they add up to its letter count;
  // else one group of all the letters.
  function wordLengths(word, count) {
    var lengths = word
      .split(" ")
      .map(function (w) {
        return Array.from(w.replace(/[^\u05D0-\u05EA]/g, "")).length;
      })
      .filter(function (n) {
        return n > 0;
      });
    var sum = lengths.reduce(function (t, n) {
      return t + n;
    }, 0);
    return sum === count ? lengths : count > 0 ? [count] : [];
  }

  function finalSheet(set) {
    var s = sheet("deco", "sheet--final");
    teamMark(s, set);
    picture(s, false);
    add(s, "h1", "sheet-title", say("final"));
    add(s, "p", "how", say("finalHow"));
    if (str(fin.clue)) clueBox(s, say("clue", { clue: str(fin.clue) }));
    var slots = add(s, "div", "slots");
    var groups = wordLengths(str(fin.word), list(fin.letters).length);
    slots.style.setProperty("--long", String(Math.max.apply(null, groups.concat([1]))));
    groups.forEach(function (n) {
      var word = add(slots, "span", "slot-word");
      for (var i = 0; i < n; i++) add(word, "span", "slot");
    });
    footer(s);
  }

  // ---------------------------------------------------------------- 5. key cards

  function keySheet(set) {
    var s = sheet("deco", "sheet--keys");
    teamMark(s, set);
    add(s, "h1", "sheet-title", say("keysTitle"));
    add(s, "div", "tag", say("keysTag"));
    var keys = add(s, "div", "keys");
    neededKeys.forEach(function (kind) {
      keys.appendChild(EZR.key(kind));
    });
    footer(s);
  }

  // ---------------------------------------------------------------- 6.-8. card sheets

  // Cards of long texts: the rows that do not fit a sheet's page go on to the next sheet (a full
  // sheet of labels, a page and a half of fixed boxes, runs over two pages as it always has; a
  // card sheet that goes four to a printed sheet must fit one page). All the cards of such sheets
  // are laid out once, in one sheet of their own, when every sheet is built (layCards).
  var cardRuns = [];

  function cardSheets(cards, per, sheetTitle, tagLine, cls, fill, set) {
    function page() {
      var s = sheet("flow", "sheet--cards " + cls + (run ? " sheet--fit" : ""));
      teamMark(s, set);
      add(s, "h1", "sheet-title", sheetTitle);
      add(s, "div", "tag", tagLine);
      return { sheet: s, grid: add(s, "div", "cards " + cls.replace("sheet--", "cards--")) };
    }
    var flowing = !run && cls !== "sheet--labels";
    for (var i = 0; i < cards.length; i += flowing ? cards.length : per) {
      var p = page();
      cards.slice(i, flowing ? cards.length : i + per).forEach(function (c) {
        fill(add(p.grid, "div", "card"), c);
      });
      footer(p.sheet);
      if (flowing) cardRuns.push({ all: p, per: per, page: page });
    }
  }

  // Each run of cards goes into sheets of `per` cards, less when their rows run past the page: a
  // sheet keeps the rows that end by its page's end (all of them when its first row is taller than
  // a page), and the next sheet starts with the rest. A grid's rows are as tall as their own cards,
  // and the sheets of a run start their grids at the same place, so a card's place on its sheet is
  // its place in the run's sheet of all its cards, less the rows that went before. The sheets of all
  // the cards are measured together, each at the top of the page.
  function layCards() {
    var reads = cardRuns.map(function (r) {
      unhide(r.all.sheet);
      r.all.sheet.style.position = "absolute";
      r.all.sheet.style.top = "0";
      return r;
    }).map(function (r) {
      var s = r.all.sheet;
      var box = s.getBoundingClientRect();
      var foot = s.querySelector(":scope > .foot").getBoundingClientRect();
      var cards = Array.prototype.slice.call(r.all.grid.children);
      var rects = cards.map(function (c) {
        return c.getBoundingClientRect();
      });
      return {
        cards: cards,
        tops: rects.map(function (c) {
          return c.top;
        }),
        bottoms: rects.map(function (c) {
          return c.bottom;
        }),
        head: rects[0].top - box.top,
        tail: box.bottom - rects[rects.length - 1].bottom,
        end: ONE_PAGE - (box.bottom - foot.top) - 2 * PX_MM,
      };
    });
    cardRuns.forEach(function (r, k) {
      var m = reads[k];
      for (var a = 0; a < m.cards.length; ) {
        var n = Math.min(r.per, m.cards.length - a);
        var at = function (i) {
          return m.head + (m.bottoms[i] - m.tops[a]);
        };
        if (at(a + n - 1) + m.tail > ONE_PAGE) {
          // the cards of a row end together, so the first card past the end starts its row
          var cut = a;
          while (cut < a + n && at(cut) <= m.end) cut++;
          if (cut > a && cut < a + n) n = cut - a;
        }
        var p = r.page();
        host.insertBefore(p.sheet, r.all.sheet);
        m.cards.slice(a, a + n).forEach(function (c) {
          p.grid.appendChild(c);
        });
        footer(p.sheet);
        a += n;
      }
      r.all.sheet.remove();
      added -= 1;
    });
  }

  function hintCards(set) {
    cardSheets(
      hintList(set.order),
      12,
      say("hintsTitle"),
      say("hintsTag"),
      "sheet--hints",
      function (card, h) {
        add(card, "b", "card-label", say("hintCard", { n: str(h.n), k: h.k }));
        add(card, "div", "card-text", h.text);
        cardTeam(card, set);
      },
      set
    );
  }

  // Where the next envelope hides: a card for each station whose line says something, the line
  // the engine wrote into the kit (the team's own in a team's set).
  function nextCardSheets(set) {
    var lines = set.team >= 0 ? list(teams[set.team].nextLines) : null;
    var cards = set.order
      .map(function (st) {
        return { n: st.n, text: str(lines ? lines[Number(st.n) - 1] : st.nextLine) };
      })
      .filter(function (c) {
        return c.text !== "";
      });
    cardSheets(
      cards,
      12,
      say("nextTitle"),
      say("nextTag"),
      "sheet--next",
      function (card, c) {
        add(card, "b", "card-label", say("afterStation", { n: str(c.n) }));
        add(card, "div", "card-text", c.text);
        cardTeam(card, set);
      },
      set
    );
  }

  function labels(set) {
    cardSheets(
      set.order,
      12,
      say("labelsTitle"),
      say("labelsTag"),
      "sheet--labels",
      function (card, st) {
        var n = Number(st.n);
        var after = set.team < 0 ? n - 1 : EZ.opensAfter(kit, set.team, n);
        add(card, "div", "lab-num", str(st.n));
        add(card, "div", "lab-title", str(st.title));
        add(card, "div", "lab-rule", after < 1 ? say("opensFirst") : say("opensAfter", { n: after }));
        cardTeam(card, set);
        // an envelope's label carries its team's colour as a band along its top
        if (set.name) {
          card.classList.add("card--team");
          card.style.setProperty("--team", colorOf(set.team).hex);
        }
      },
      set
    );
  }

  function letterCards(set) {
    var holders = set.order.filter(function (st) {
      return pieceOf(st).length > 0;
    });
    cardSheets(
      holders,
      24,
      say("lettersTitle"),
      say("lettersTag"),
      "sheet--letters",
      function (card, st) {
        add(card, "b", "card-label", say("letterCard", { n: str(st.n) }));
        add(card, "div", "secret-letters", pieceOf(st).join(" "));
        cardTeam(card, set);
      },
      set
    );
  }

  // ---------------------------------------------------------------- 9. the diploma

  function diploma(set) {
    var s = sheet("deco", "sheet--diploma");
    teamMark(s, set);
    var d = add(s, "div", "dip");
    add(d, "div", "trophy", "🏆");
    add(d, "h1", "sheet-title", say("diplomaTitle"));
    add(d, "div", "dip-sub", say("diplomaSub"));
    blankLine(d, "dip-line", "מוענקת ל: ");
    add(d, "div", "dip-line", 'על פתרון חדר הבריחה "' + title + '"');
    blankLine(d, "dip-line", "בזמן: ");
    picture(d, false);
    add(d, "div", "dip-sub dip-message", str(kit.message));
    footer(s);
  }

  // ---------------------------------------------------------------- the sheets, in order

  // The organizer's sheets, then each team's set (one set without teams).
  if (alone < 0) {
    if (on("guide")) guide();
    if (on("guide") && teams.length) setupSheet();
    if (on("answers")) answersSheet();
  }
  var sets = !teams.length ? [setOf(-1)] : alone >= 0 ? [setOf(alone)] : teams.map(function (t, i) {
    return setOf(i);
  });
  sets.forEach(function (set) {
    if (on("pages")) {
      several(2, function () {
        opening(set);
        set.order.forEach(function (st) {
          puzzleSheet(st, set);
        });
        if (fin) finalSheet(set);
      });
    }
    if (on("keys") && neededKeys.length) keySheet(set);
    // Cards print at their own size, two stations a page or not: four card sheets to a sheet
    // would shrink their text out of reading.
    if (on("hints")) hintCards(set);
    if (nextOn) nextCardSheets(set);
    if (on("labels")) {
      labels(set);
      if (fin) letterCards(set);
    }
    if (on("diploma")) diploma(set);
  });
  layCards();
  if (!added) add(sheet("flow", "sheet--empty"), "h1", "sheet-title", "לא נבחר שום חלק להדפסה");

  // ---------------------------------------------------------------- one printed page a sheet

  // A decorated sheet whose content is taller than the printed page would spill its last lines
  // onto a page of their own. While the sheets are fitted (the class "fitting" on the sheets' box)
  // decorated sheets are as tall as their content and flowing sheets are not laid out at all, so
  // that each pass, which reads the sheets it fits and then writes, costs only a layout of those.
  function height(s) {
    return s.getBoundingClientRect().height;
  }

  // First a puzzle sheet's puzzle is drawn smaller, down to half size.
  function fitPuzzles(sheets, limit) {
    sheets = sheets.filter(function (s) {
      return s.classList.contains("sheet--station");
    });
    for (var pass = 0; pass < 4 && sheets.length; pass++) {
      var changes = [];
      sheets.forEach(function (s) {
        var over = height(s) - limit;
        var area = s.querySelector(".pz-area");
        var pz = area && area.querySelector(".pz");
        if (over <= 0 || !pz) return;
        var h = pz.getBoundingClientRect().height;
        var size = parseFloat(area.style.fontSize) || BASE_MM;
        var next = Math.max(BASE_MM / 2, size * Math.max(0.5, (h - over - 4) / h));
        if (next < size - 0.01) changes.push([s, area, next]);
      });
      changes.forEach(function (c) {
        c[1].style.fontSize = c[2].toFixed(3) + "mm";
      });
      sheets = changes.map(function (c) {
        return c[0];
      });
    }
  }

  // Then a sheet still too tall (long texts at their limits) has all its content but the footer
  // scaled down together, as little as will do, never below a quarter. The content's height goes
  // with a power of the scale (between 1 for pictures and 2 for text that rewraps), so each pass
  // aims with the power seen between the last two tries; the largest scale that fitted stays.
  function fitContent(sheets, limit) {
    var jobs = sheets
      .map(function (s) {
        return { sheet: s, h: height(s) };
      })
      .filter(function (j) {
        return j.h > limit;
      })
      .map(function (j) {
        var parts = Array.prototype.slice.call(j.sheet.children).filter(function (c) {
          return !c.classList.contains("foot");
        });
        // the first try assumes text throughout (power 2)
        return { sheet: j.sheet, parts: parts, z: 1, h: j.h, next: Math.sqrt(limit / j.h), best: 0.25 };
      });
    function scale(job, z) {
      job.parts.forEach(function (c) {
        c.style.zoom = z.toFixed(4);
      });
    }
    // A sheet many times too tall (the set-up table of many teams) is tried at the smallest scale
    // first: when even that does not fit, no larger one would, and it stays there at once.
    var far = jobs.filter(function (j) {
      return j.next < 0.5;
    });
    far.forEach(function (j) {
      scale(j, 0.25);
    });
    far = far.filter(function (j) {
      return height(j.sheet) > limit;
    });
    jobs = jobs.filter(function (j) {
      return far.indexOf(j) < 0;
    });
    for (var pass = 0; pass < 6 && jobs.length; pass++) {
      jobs.forEach(function (j) {
        scale(j, j.next);
      });
      jobs = jobs.filter(function (j) {
        var z = j.next;
        var h = height(j.sheet);
        if (h <= limit) j.best = Math.max(j.best, z);
        var power = Math.log(h / j.h) / Math.log(z / j.z);
        if (!(power > 0.5 && power < 4)) power = 2;
        var aim = Math.min(1, Math.max(0.25, z * Math.pow(limit / h, 1 / power) * 0.997));
        j.z = z;
        j.h = h;
        j.next = aim;
        // done when it fits and the aim would gain less than 2 % (a difference no one sees)
        var done = h <= limit && aim < z * 1.02;
        if (done || pass === 5) scale(j, j.best);
        return !done;
      });
    }
  }

  function fit(sheets, limit) {
    if (on("pages")) fitPuzzles(sheets, limit);
    fitContent(sheets, limit);
  }

  // Each team's set repeats the organizer's sheets with the team's own draws: a sheet whose text
  // and shape are those of one fitted before is most likely as tall, so only the first of such
  // twins is fitted, the others take its sizes and are then measured once, all together. A twin
  // that turns out not as tall as its first is fitted on its own.
  // The parts of a sheet that each team draws its own way: the puzzle, and the lock whose options
  // each team sees in its own order.
  function teamsOwn(c) {
    return c.classList.contains("pz-area") || c.classList.contains("answer--lock");
  }
  function twinKey(s) {
    return (
      s.className +
      Array.prototype.map
        .call(s.children, function (c) {
          if (c.classList.contains("team-name")) return "|t";
          if (teamsOwn(c)) return "|" + c.className + c.getElementsByTagName("*").length + ":" + c.textContent.length;
          return "|" + c.tagName + "." + c.className + ":" + c.textContent;
        })
        .join("")
    );
  }
  function takeSizes(twin, first) {
    var from = first.children;
    Array.prototype.forEach.call(twin.children, function (c, i) {
      c.style.zoom = from[i].style.zoom;
    });
    var a = twin.querySelector(".pz-area");
    if (a) a.style.fontSize = first.querySelector(".pz-area").style.fontSize;
  }
  function unsized(s) {
    Array.prototype.forEach.call(s.children, function (c) {
      c.style.zoom = "";
    });
    var a = s.querySelector(".pz-area");
    if (a) a.style.fontSize = "";
  }

  // ---------------------------------------------------------------- dashed frames

  // A rounded dashed border costs the PDF each dash four times over (the browser strokes the whole
  // rounded outline once for each side, clipped to that side) with its curves: the clue boxes and
  // the key cards of a 20-station kit were a quarter of the file and a tenth of its print time. Each
  // such border is drawn instead as one dashed outline of its own in the border's place, in the
  // border's colour and width as laid out (a border is a whole number of pixels wide), with dashes
  // three widths long spread evenly around, as the browser spreads a border's. The border keeps its
  // width, so nothing moves, but is not drawn. The outlines of the sheets being fitted are placed
  // before their last measure, so that their lengths are read in the same layout.
  var SVG = "http://www.w3.org/2000/svg";
  function framedBoxes(s) {
    return Array.prototype.slice.call(s.querySelectorAll(".clue, .keycard"));
  }
  function placeFrames(sheets) {
    var boxes = [];
    sheets.forEach(function (s) {
      Array.prototype.push.apply(boxes, framedBoxes(s));
    });
    var frames = boxes
      .map(function (box) {
        var cs = getComputedStyle(box);
        var w = cs.borderTopStyle === "dashed" ? parseFloat(cs.borderTopWidth) : 0;
        return { box: box, w: w, r: parseFloat(cs.borderTopLeftRadius), color: cs.borderTopColor };
      })
      .filter(function (f) {
        return f.w > 0;
      });
    frames.forEach(drawFrame);
    return frames;
  }
  // A twin's frames are its first's, box for box: the same borders at the same sizes, and as long
  // unless the twin is fitted on its own (`measured`, then they are measured again).
  function copyFrames(twin, first, byBox, measured) {
    var from = framedBoxes(first);
    return framedBoxes(twin)
      .map(function (box, i) {
        var f = byBox.get(from[i]);
        return f ? { box: box, w: f.w, r: f.r, color: f.color, length: measured ? undefined : f.length } : null;
      })
      .filter(function (f) {
        if (f) drawFrame(f);
        return f;
      });
  }
  function drawFrame(f) {
      var svg = document.createElementNS(SVG, "svg");
      svg.setAttribute("class", "dash-frame");
      svg.setAttribute("aria-hidden", "true");
      svg.style.left = svg.style.top = -f.w + "px";
      svg.style.width = svg.style.height = "calc(100% + " + 2 * f.w + "px)";
      var outline = document.createElementNS(SVG, "rect");
      outline.setAttribute("x", f.w / 2);
      outline.setAttribute("y", f.w / 2);
      outline.style.width = outline.style.height = "calc(100% - " + f.w + "px)";
      outline.setAttribute("rx", Math.max(0, f.r - f.w / 2));
      outline.setAttribute("stroke", f.color);
      outline.setAttribute("stroke-width", f.w);
      svg.appendChild(outline);
      f.box.classList.add("dash-framed");
      f.box.appendChild(svg);
      f.outline = outline;
  }
  function measureFrames(frames) {
    frames.forEach(function (f) {
      f.length = f.outline.getTotalLength();
    });
  }
  function dashFrames(frames) {
    frames.forEach(function (f) {
      var n = Math.round(f.length / (5 * f.w)); // dash and gap together: five widths or near it
      var gap = n >= 1 ? f.length / n - 3 * f.w : 2 * f.w;
      f.outline.setAttribute("stroke-dasharray", 3 * f.w + " " + gap);
      // the outline starts where the top side leaves its left corner: a dash is centred there
      f.outline.setAttribute("stroke-dashoffset", 1.5 * f.w);
    });
  }

  // ---------------------------------------------------------------- fitting, in order

  var PAGE_LIMIT = 275 * PX_MM + 0.5;
  var fitted = Array.prototype.slice.call(host.querySelectorAll(".sheet--deco, .sheet--fit"));
  var firsts = [];
  var twins = [];
  var byKey = {};
  fitted.forEach(function (s) {
    var k = twinKey(s);
    if (byKey[k]) twins.push([s, byKey[k]]);
    else firsts.push((byKey[k] = s));
  });
  // The sheets not measured yet stay out of layout.
  var waiting = Array.prototype.filter.call(host.children, function (s) {
    return fitted.indexOf(s) < 0;
  });
  firsts.forEach(unhide);
  host.classList.add("fitting");
  fit(firsts, PAGE_LIMIT);
  var frames = placeFrames(firsts);
  // A twin is laid out as its first but for the parts its team draws its own way, which alone are
  // laid out to be compared: the twin's other parts are kept out of layout meanwhile
  var ownParts = function (s) {
    return Array.prototype.filter.call(s.children, teamsOwn);
  };
  // (parts drawn the same as the first's, as a cipher of the same secret is, are as tall as its).
  var drawn = twins.filter(function (t) {
    takeSizes(t[0], t[1]);
    var first = ownParts(t[1]);
    return ownParts(t[0]).some(function (c, i) {
      return c.innerHTML !== first[i].innerHTML;
    });
  });
  drawn.forEach(function (t) {
    unhide(t[0]);
    Array.prototype.forEach.call(t[0].children, function (c) {
      if (!teamsOwn(c)) c.style.display = "none";
    });
  });
  var heights = function (s) {
    return ownParts(s).map(function (c) {
      return c.getBoundingClientRect().height;
    });
  };
  var apart = drawn
    .filter(function (t) {
      var first = heights(t[1]);
      return heights(t[0]).some(function (h, i) {
        return Math.abs(h - first[i]) > 0.01;
      });
    })
    .map(function (t) {
      return t[0];
    });
  measureFrames(frames);
  drawn.forEach(function (t) {
    Array.prototype.forEach.call(t[0].children, function (c) {
      c.style.display = "";
    });
    hide(t[0]);
  });
  var byBox = new Map();
  frames.forEach(function (f) {
    byBox.set(f.box, f);
  });
  twins.forEach(function (t) {
    Array.prototype.push.apply(frames, copyFrames(t[0], t[1], byBox, apart.indexOf(t[0]) >= 0));
  });
  if (apart.length) {
    apart.forEach(function (s) {
      unsized(s);
      unhide(s);
    });
    fit(apart, PAGE_LIMIT);
    measureFrames(
      frames.filter(function (f) {
        return f.length === undefined;
      })
    );
  }
  dashFrames(frames);
  host.classList.remove("fitting");
  twins.forEach(function (t) {
    unhide(t[0]);
  });
  waiting.forEach(unhide);
  var later = placeFrames(waiting);
  measureFrames(later);
  dashFrames(later);
  // Every sheet is one page now: on screen, a sheet out of sight is laid out only when it comes
  // near (printing lays out every sheet all the same).
  host.classList.add("fitted");

  // ---------------------------------------------------------------- several pages to a sheet

  // Each page keeps its whole look (its paper margins too) and is made smaller to fill its part of
  // the sheet: two pages turned on their side, one above the other, or four upright in a grid,
  // taken in reading order (from the right). The pages were fitted to one page each first. Each
  // page is laid out over the whole printed page and only moved into its part as it is drawn: a
  // box that ran past the printed page's end would be cut there when printed.
  runs.forEach(function (r) {
    for (var i = 0; i < r.sheets.length; i += r.up) {
      var group = r.sheets.slice(i, i + r.up);
      var multi = el("section", "sheet sheet--" + (r.up === 2 ? "two" : "four") + " sheet--multi");
      host.insertBefore(multi, group[0]);
      for (var k = 0; k < r.up; k++) add(multi, "div", "up-cell");
      group.forEach(function (s, k) {
        add(multi, "div", "up-page up-page--" + (k + 1)).appendChild(s);
      });
    }
  });

  // ---------------------------------------------------------------- inside a frame: scale to fit

  var framed = false;
  try {
    framed = window.top !== window.self;
  } catch (e) {
    framed = true; // a cross-origin parent: we are framed all the same
  }
  if (framed) {
    // a sheet of several pages is the paper's whole width (210 mm) where the others are 188 mm
    var wide = runs.length ? 844 : 760;
    var fit = function () {
      var f = (window.innerWidth - 10) / wide;
      document.body.style.zoom = f < 1 ? String(f) : "";
    };
    fit();
    window.addEventListener("resize", fit);
  }

  // ---------------------------------------------------------------- printing by itself

  if (/[?&]auto=1/.test(location.search)) {
    ALIVE.hold("", "print"); // the print window keeps the program alive, and says when it has ended
    window.addEventListener("afterprint", function () {
      window.close();
    });
    // the print dialog shows the sheets once their pictures are in, those inside an SVG too
    var waiting = Array.prototype.filter.call(document.images, function (img) {
      return !img.complete;
    });
    var drawn = Array.prototype.map.call(document.querySelectorAll("svg image"), function (node) {
      var img = new Image();
      img.src = node.getAttribute("href") || node.getAttribute("xlink:href") || "";
      return img.src ? img.decode().catch(function () {}) : null;
    });
    Promise.all(
      waiting
        .map(function (img) {
          return new Promise(function (done) {
            img.addEventListener("load", done);
            img.addEventListener("error", done);
          });
        })
        .concat(drawn)
    ).then(function () {
      setTimeout(function () {
        window.print();
      }, 400);
    });
  }
})();
