// Riddlehall editor, the stations' pictures: the picture field of the open card (choose, see,
// remove), making a chosen image small in the page (at most 1600 px on its long side, as a JPEG of
// about 300 KB at most) and storing it in the program, the picture on the preview's paper, and the
// pictures of a room file, stored as it opens. A station keeps only { id, w, h }; the bytes live in
// the program's picture store, so the autosave and the saved rooms stay small.

(function () {
  "use strict";

  const S = ED.st;
  const el = ED.el;

  const MAX_SIDE = EZ.LIMITS.pictureSide;
  const MAX_BYTES = 300 * 1024; // what one picture may weigh once made small
  const MAX_FILE = 40 * 1048576; // a file larger than this is not even opened
  const QUALITIES = [0.9, 0.82, 0.74, 0.66, 0.58, 0.5, 0.42, 0.35];
  const SIDES = [MAX_SIDE, 1200, 900]; // when the lowest quality is still too heavy, smaller

  const NOT_PICTURE = "הקובץ הזה הוא לא תמונה. אפשר לבחור תמונה מסוג JPEG,‏ PNG,‏ WebP או GIF.";
  const TOO_BIG = "התמונה הזו גדולה מדי, ולא הצלחנו להקטין אותה מספיק. נסו תמונה קטנה או פשוטה יותר.";
  const TOO_MANY = "בחדר אפשר עד " + EZ.LIMITS.pictures + " תמונות. כדי להוסיף את זו, הסירו תמונה מתחנה אחרת.";
  const TOO_HEAVY = "כל התמונות של החדר יחד יכולות לשקול עד 6 מגה-בייט. כדי להוסיף את זו, הסירו תמונה מתחנה אחרת.";

  const weights = new Map(); // picture id -> its bytes, as the store answered or told

  // ---------------------------------------------------------------- making a picture small

  function decode(file) {
    if (typeof createImageBitmap !== "function") return Promise.reject(new Error(NOT_PICTURE));
    return createImageBitmap(file).catch(() => {
      throw new Error(NOT_PICTURE);
    });
  }

  function jpegOf(canvas, quality) {
    return new Promise((done) => canvas.toBlob((blob) => done(blob), "image/jpeg", quality));
  }

  // The picture drawn on white (a JPEG has no transparency) at `side` px on its long side at most,
  // then the best quality that keeps it within MAX_BYTES: { blob, w, h }, or null.
  async function shrink(image, side) {
    const scale = Math.min(1, side / Math.max(image.width, image.height));
    const w = Math.max(1, Math.round(image.width * scale));
    const h = Math.max(1, Math.round(image.height * scale));
    const canvas = el("canvas");
    canvas.width = w;
    canvas.height = h;
    const g = canvas.getContext("2d");
    g.fillStyle = "#fff";
    g.fillRect(0, 0, w, h);
    g.imageSmoothingQuality = "high";
    g.drawImage(image, 0, 0, w, h);
    for (const q of QUALITIES) {
      const blob = await jpegOf(canvas, q);
      if (!blob) return null;
      if (blob.size <= MAX_BYTES) return { blob, w, h };
    }
    return null;
  }

  async function smallPicture(file) {
    if (file.size > MAX_FILE) throw new Error(TOO_BIG);
    const image = await decode(file);
    try {
      if (!image.width || !image.height) throw new Error(NOT_PICTURE);
      for (const side of SIDES) {
        const made = await shrink(image, side);
        if (made) return made;
      }
      throw new Error(TOO_BIG);
    } finally {
      if (image.close) image.close();
    }
  }

  // ---------------------------------------------------------------- the store

  // Stores picture bytes in the program: resolves { id, type, bytes }, rejects with the Hebrew
  // sentence of the program (or of the program's end).
  function upload(blob, type) {
    return fetch("/api/pictures", {
      method: "POST",
      headers: { "X-Token": TOKEN, "Content-Type": type || "image/jpeg" },
      body: blob,
    }).then(
      (res) => {
        if (res.ok) return res.json();
        if (res.status === 403) {
          ALIVE.lost("stale");
          throw new Error(ALIVE.message);
        }
        return res.text().then((t) => {
          throw new Error(res.headers.get("X-Error-Kind") === "user" && t.trim() ? t.trim() : "התמונה לא נשמרה");
        });
      },
      () =>
        ALIVE.failed(TOKEN).then((gone) => {
          throw new Error(gone ? ALIVE.message : "התמונה לא נשמרה");
        })
    );
  }

  function urlOf(id) {
    return "/api/pictures/" + id + "?k=" + TOKEN;
  }

  // The weight of a stored picture: from what the store told us, else asked of it.
  function weightOf(id) {
    if (weights.has(id)) return Promise.resolve(weights.get(id));
    return fetch(urlOf(id), { method: "HEAD" })
      .then((res) => (res.ok ? Number(res.headers.get("Content-Length")) || 0 : 0))
      .catch(() => 0)
      .then((n) => {
        weights.set(id, n);
        return n;
      });
  }

  // Whether the room can take a picture of `bytes` at station `st` (replacing its own): "" or the
  // sentence that says why not.
  async function roomRefuses(st, bytes) {
    const others = new Set();
    S.room.stations.forEach((s) => {
      const p = s !== st && EZ.pictureOf(s);
      if (p) others.add(p.id);
    });
    if (others.size >= EZ.LIMITS.pictures) return TOO_MANY;
    const sizes = await Promise.all([...others].map(weightOf));
    const total = sizes.reduce((a, b) => a + b, 0);
    return total + bytes > EZ.LIMITS.pictureBytes ? TOO_HEAVY : "";
  }

  // ---------------------------------------------------------------- the picture field

  // Redraws the list with the keyboard on the open card's picture button.
  function redraw() {
    ED.drawStations();
    const card = document.querySelector('#stations .card[data-i="' + S.open + '"]');
    const target = card && (card.querySelector(".pic-pick") || card.querySelector(".card-toggle"));
    if (target) target.focus({ preventScroll: true });
  }

  async function take(st, file) {
    const room = S.room;
    ED.busy("מקטינים את התמונה…");
    try {
      const made = await smallPicture(file);
      const refused = await roomRefuses(st, made.blob.size);
      if (refused) throw new Error(refused);
      const stored = await upload(made.blob, "image/jpeg");
      weights.set(stored.id, Number(stored.bytes) || made.blob.size);
      ED.busy();
      if (S.room !== room || room.stations.indexOf(st) < 0) return; // another room opened meanwhile
      st.picture = { id: stored.id, w: made.w, h: made.h };
      redraw();
      ED.changed();
    } catch (err) {
      ED.fail(err);
    }
  }

  function pictureBox(st) {
    const box = el("div", "fld pic-field");
    const id = "pic" + Math.random().toString(36).slice(2, 10);
    const label = el("span", "lbl", "תמונה לתחנה (לא חובה)");
    label.id = id;
    box.setAttribute("role", "group");
    box.setAttribute("aria-labelledby", id);
    box.append(label);
    const input = el("input");
    input.type = "file";
    input.accept = "image/jpeg,image/png,image/webp,image/gif";
    input.hidden = true;
    input.addEventListener("change", () => {
      const file = input.files && input.files[0];
      input.value = "";
      if (file) take(st, file);
    });
    const row = el("div", "pic-row");
    const picture = EZ.pictureOf(st);
    if (picture) {
      const thumb = EZR.picture({ picture }, { token: TOKEN, height: "120px" });
      if (thumb) {
        thumb.classList.add("pic-thumb");
        row.append(thumb);
      }
    }
    const acts = el("div", "pic-acts");
    const pick = el("button", "mini pic-pick", picture ? "🖼 החלפת התמונה" : "🖼 בחירת תמונה");
    pick.type = "button";
    pick.setAttribute("aria-describedby", id + "-note");
    pick.addEventListener("click", () => input.click());
    acts.append(pick);
    if (picture) {
      const drop = el("button", "mini pic-drop", "הסרת התמונה");
      drop.type = "button";
      drop.addEventListener("click", () => {
        delete st.picture;
        redraw();
        ED.changed();
      });
      acts.append(drop);
    }
    row.append(acts);
    const note = el("p", "note", "התמונה מופיעה בדף התחנה, במשחק על המסך ובקובץ המשחק. JPEG,‏ PNG,‏ WebP או GIF.");
    note.id = id + "-note";
    box.append(row, note, input);
    return box;
  }

  // ---------------------------------------------------------------- the preview

  let shown = { key: "", node: null };

  // The paper's picture of a kit station: the same element while the picture stays the same, so
  // that typing never loads it again. null without one.
  function previewPicture(ks) {
    const p = ks && ks.picture;
    const key = p ? p.id + " " + p.w + " " + p.h : "";
    if (key !== shown.key) {
      const node = p ? EZR.picture(ks, { token: TOKEN, height: "170px" }) : null;
      shown = { key, node };
    }
    return shown.node;
  }

  // ---------------------------------------------------------------- room files

  // Stores the pictures a room file carries ({ id: data address }) and points the room's stations
  // at them as stored. A station whose picture is missing from the file, or is not a picture, loses
  // it. Resolves the number of stations that lost theirs.
  async function takePictures(map, room) {
    const stations = Array.isArray(room.stations) ? room.stations.slice(0, ED.MAX_STATIONS) : [];
    const wanted = stations.filter((s) => s && typeof s === "object" && s.picture);
    if (!wanted.length) return 0;
    ED.busy("פותחים את החדר…");
    try {
      return await storeAll(map, wanted);
    } finally {
      ED.busy();
    }
  }

  async function storeAll(map, wanted) {
    const files = map && typeof map === "object" ? map : {};
    const stored = new Map(); // id in the file -> id stored, or "" when it could not be
    const sizes = new Map(); // id in the file -> the size of a picture made again here
    for (const s of wanted) {
      const p = EZ.pictureOf(s);
      if (!p) continue;
      if (stored.has(p.id)) continue;
      const url = typeof files[p.id] === "string" ? files[p.id] : "";
      const m = /^data:(image\/(?:jpeg|png|webp));base64,/.exec(url);
      if (!m) {
        // not in the file: kept when this program has it already (a file written here)
        stored.set(p.id, (await weightOf(p.id)) > 0 ? p.id : "");
        continue;
      }
      try {
        const blob = await (await fetch(url)).blob();
        if (m[1] === "image/webp") {
          // kept as JPEG, as a chosen file is: a Word file takes no WebP picture
          const made = await smallPicture(blob);
          const r = await upload(made.blob, "image/jpeg");
          weights.set(r.id, Number(r.bytes) || made.blob.size);
          stored.set(p.id, r.id);
          sizes.set(p.id, { w: made.w, h: made.h });
          continue;
        }
        const r = await upload(blob, m[1]);
        weights.set(r.id, Number(r.bytes) || blob.size);
        stored.set(p.id, r.id);
      } catch (err) {
        if (err && err.message === ALIVE.message) throw err;
        stored.set(p.id, "");
      }
    }
    let lost = 0;
    wanted.forEach((s) => {
      const p = EZ.pictureOf(s);
      const id = p ? stored.get(p.id) : "";
      const size = p ? sizes.get(p.id) : null;
      if (id) s.picture = { id, w: size ? size.w : p.w, h: size ? size.h : p.h };
      else {
        delete s.picture;
        lost++;
      }
    });
    return lost;
  }

  Object.assign(ED, { pictureBox, previewPicture, takePictures });
})();
