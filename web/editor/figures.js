// Riddlehall editor, figures for the Word kit: the puzzles, key cards and empty locks that the Word
// builder cannot write itself (the kinds listed in EZR.FIGURES, EZR.KEY_FIGURES and
// EZR.LOCK_FIGURES) are drawn here with the drawing script, each as one self-contained <svg>, and
// painted onto a canvas at about 200 dpi of their printed size. The kit sent for a Word file then
// carries each as a PNG data URL with that size in millimetres:
//   show.figure, a team's shows[i].figure, lock.figure: { png, mm: [w, h] }
//   kit.keyFigures: { "<key kind>": { png, mm, order } }   order: its place among the drawn key cards
// A drawing that cannot be painted is left out; the Word file then goes without it.

ED.FIGURES = (function () {
  "use strict";

  const DPI = 200;
  const PX_MM = 25.4 / 96; // a CSS pixel in millimetres
  // The page's text area of the Word kit: a figure is never printed larger.
  const MAX_MM = [175, 258];
  // The host takes a figure of at most 2 MiB and 4096 pixels a side, and a Word request of at most
  // 16 MiB; figures that do not fit are painted again at a lower resolution, then left out.
  const MAX_BYTES = 2 * 1048576;
  const MAX_PX = 4096;
  const REQUEST_LIMIT = 16 * 1048576;
  const RESOLUTIONS = [DPI, 150, 100, 72];
  // The puzzle area of a printed station page is the sheet's width less its inner margins.
  const AREA_MM = 166;

  // Recent figures by what was drawn, so that a second Word file of the same kit paints nothing again.
  const made = new Map();

  function has(list, kind) {
    return Array.isArray(list) && typeof kind === "string" && list.indexOf(kind) >= 0;
  }

  function svgOf(node) {
    if (!node) return null;
    if (node.tagName && node.tagName.toLowerCase() === "svg") return node;
    return node.querySelector ? node.querySelector("svg") : null;
  }

  // The drawing's printed size: its width and height when given in millimetres, else the size it
  // takes in a box as wide as the printed puzzle area; never larger than the Word page allows.
  function sizeOf(svg) {
    const attr = (name) => {
      const m = /^\s*([0-9.]+)\s*mm\s*$/.exec(svg.getAttribute(name) || "");
      return m ? Number(m[1]) : 0;
    };
    let w = attr("width");
    let h = attr("height");
    if (!(w > 0 && h > 0)) {
      const r = svg.getBoundingClientRect();
      w = r.width * PX_MM;
      h = r.height * PX_MM;
    }
    if (!(w > 0 && h > 0)) {
      const box = svg.viewBox && svg.viewBox.baseVal;
      if (!box || !(box.width > 0 && box.height > 0)) return null;
      w = Math.min(120, AREA_MM);
      h = (w * box.height) / box.width;
    }
    const scale = Math.min(1, MAX_MM[0] / w, MAX_MM[1] / h);
    return [Math.round(w * scale * 10) / 10, Math.round(h * scale * 10) / 10];
  }

  function loadImage(url) {
    return new Promise((resolve, reject) => {
      const img = new Image();
      img.onload = () => resolve(img);
      img.onerror = () => reject(new Error("figure"));
      img.src = url;
    });
  }

  // A picture that a drawing takes from the program's store (a jigsaw cut from the station's own
  // picture) as a data address: an svg painted as an image reaches no address outside itself.
  const inlined = new Map();
  async function dataAddress(href) {
    if (!inlined.has(href)) {
      const headers = typeof TOKEN === "string" ? { "X-Token": TOKEN } : {};
      inlined.set(href, fetch(href, { headers }).then((res) => {
        if (!res.ok) throw new Error("figure");
        return res.blob();
      }).then((blob) => new Promise((done, fail) => {
        const reader = new FileReader();
        reader.onload = () => done(String(reader.result));
        reader.onerror = () => fail(new Error("figure"));
        reader.readAsDataURL(blob);
      })));
      if (inlined.size > 40) inlined.delete(inlined.keys().next().value);
    }
    try {
      return await inlined.get(href);
    } catch (e) {
      inlined.delete(href);
      throw e;
    }
  }

  async function inlinePictures(copy) {
    for (const image of copy.querySelectorAll("image")) {
      const href = image.getAttribute("href") || "";
      if (href && !href.startsWith("data:")) image.setAttribute("href", await dataAddress(href));
    }
  }

  // The svg as a PNG data URL of `mm` at `dpi`, on white.
  async function paint(svg, mm, dpi) {
    const w = Math.max(1, Math.round((mm[0] / 25.4) * dpi));
    const h = Math.max(1, Math.round((mm[1] / 25.4) * dpi));
    if (w > MAX_PX || h > MAX_PX) return "";
    const copy = svg.cloneNode(true);
    copy.setAttribute("xmlns", "http://www.w3.org/2000/svg");
    if (!copy.getAttribute("viewBox")) {
      const r = svg.getBoundingClientRect();
      copy.setAttribute("viewBox", "0 0 " + (r.width || (mm[0] / PX_MM)) + " " + (r.height || (mm[1] / PX_MM)));
    }
    copy.setAttribute("width", String(w));
    copy.setAttribute("height", String(h));
    await inlinePictures(copy);
    const text = new XMLSerializer().serializeToString(copy);
    const img = await loadImage("data:image/svg+xml;charset=utf-8," + encodeURIComponent(text));
    const canvas = document.createElement("canvas");
    canvas.width = w;
    canvas.height = h;
    const g = canvas.getContext("2d");
    g.fillStyle = "#fff";
    g.fillRect(0, 0, w, h);
    g.drawImage(img, 0, 0, w, h);
    return canvas.toDataURL("image/png");
  }

  // A drawing made into a figure at `dpi`; "" when it is too large at that resolution, null when it
  // cannot be painted at all. `draw` returns the block that holds the svg; it
  // is placed in an unseen box of the printed puzzle area's width so that its size can be measured.
  async function figureOf(key, draw, dpi) {
    const id = dpi + " " + key;
    if (made.has(id)) return made.get(id);
    let figure = null;
    const host = EZR.el("div", "figure-host");
    host.setAttribute("aria-hidden", "true");
    host.style.cssText = "position:fixed;left:-10000px;top:0;visibility:hidden;width:" + AREA_MM + "mm";
    document.body.append(host);
    try {
      const node = draw();
      const svg = svgOf(node);
      if (node && svg) {
        host.append(node);
        const mm = sizeOf(svg);
        const png = mm ? await paint(svg, mm, dpi) : null;
        // a data URL's base64 holds 3 bytes in 4 characters
        if (png === "" || (png && ((png.length - 22) * 3) / 4 > MAX_BYTES)) figure = "";
        else if (png && png.startsWith("data:image/png;base64,")) figure = { png, mm };
      }
    } catch (e) {
      figure = null; // not painted: the Word file goes without it
    } finally {
      host.remove();
    }
    if (made.size > 400) made.clear();
    made.set(id, figure);
    return figure;
  }

  const showKey = (show) => "show " + JSON.stringify(show);

  const INCOMPLETE =
    "לא הצלחנו לצייר את כל החידות בשביל קובץ ה-Word, ולכן הוא לא נוצר. אפשר להדפיס את הערכה או לשמור אותה כ-PDF.";

  // A copy of the kit with the figures its drawn puzzles, key cards and locks need; the kit itself
  // is left as it is, and a kit without such kinds comes back unchanged, as the same object. The
  // figures together take at most `room` characters: past it the largest are painted again at a
  // lower resolution; when even the lowest does not make them fit, or a drawing cannot be painted,
  // it fails with the sentence that says so (a Word kit missing a puzzle is not made).
  async function withFigures(kit, room = Infinity) {
    if (!kit || !Array.isArray(kit.stations)) return kit;
    const stations = kit.stations;
    const keyKinds = EZR.keyKinds(kit.keys).filter((k) => has(EZR.KEY_FIGURES, k));
    const drawn = (show) => show && has(EZR.FIGURES, show.kind);
    const out = JSON.parse(JSON.stringify(kit));
    // every place a figure goes, grouped by what is drawn (a drawing shown twice is painted once)
    const jobs = new Map();
    const job = (key, draw, put) => {
      if (!jobs.has(key)) jobs.set(key, { key, draw, puts: [], step: 0, figure: null });
      jobs.get(key).puts.push(put);
    };
    out.stations.forEach((st, i) => {
      const own = stations[i];
      if (drawn(st.show)) job(showKey(own.show), () => EZR.show(own), (f) => (st.show.figure = f));
      if (st.lock && has(EZR.LOCK_FIGURES, st.lock.kind))
        job("lock " + JSON.stringify(own.lock), () => EZR.lock(own.lock), (f) => (st.lock.figure = f));
    });
    (Array.isArray(out.teams) ? out.teams : []).forEach((team) => {
      if (!Array.isArray(team.shows)) return;
      team.shows.forEach((show, i) => {
        if (!drawn(show) || !stations[i]) return;
        // a team's drawing that is the station's own goes once, with the station: the Word kit
        // takes the station's picture for it
        if (JSON.stringify(show) === JSON.stringify(stations[i].show)) return;
        const station = Object.assign({}, stations[i], { show: JSON.parse(JSON.stringify(show)) });
        job(showKey(show), () => EZR.show(station), (f) => (team.shows[i] = Object.assign({}, show, { figure: f })));
      });
    });
    // key cards in the order the printed kit gives them
    keyKinds.forEach((kind, order) =>
      job("key " + kind, () => EZR.key(kind), (f) => ((out.keyFigures = out.keyFigures || {})[kind] = Object.assign({ order }, f)))
    );
    if (!jobs.size) return kit;

    const list = [...jobs.values()];
    const weight = (j) => (j.figure ? j.figure.png.length * j.puts.length : 0);
    for (const j of list) {
      j.figure = await figureOf(j.key, j.draw, RESOLUTIONS[0]);
      while (j.figure === "" && ++j.step < RESOLUTIONS.length) j.figure = await figureOf(j.key, j.draw, RESOLUTIONS[j.step]);
      if (!j.figure) j.figure = null;
    }
    let total = list.reduce((sum, j) => sum + weight(j), 0);
    while (total > room) {
      const largest = list.reduce((a, b) => (weight(b) > weight(a) ? b : a));
      total -= weight(largest);
      largest.step++;
      largest.figure = largest.step < RESOLUTIONS.length ? (await figureOf(largest.key, largest.draw, RESOLUTIONS[largest.step])) || null : null;
      total += weight(largest);
    }
    // a Word file without one of its drawings would be a kit that cannot be played: none is made
    if (list.some((j) => !j.figure)) throw new Error(INCOMPLETE);
    for (const j of list) j.puts.forEach((put) => put(j.figure));
    return out;
  }

  // What the figures of a Word request may take: its limit less the request without them, less a
  // margin for the members the figures add around their data.
  function roomIn(body) {
    return REQUEST_LIMIT - new Blob([JSON.stringify(body)]).size - 65536;
  }

  return { withFigures, roomIn };
})();
