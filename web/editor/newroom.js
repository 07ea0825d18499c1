// Riddlehall editor, the ready rooms in the new-room dialog: one card for each room of ED.READY
// with its title, age, subject, length and station count; choosing a card opens that room in the
// form as a new, unsaved room (like the sample room).

(function () {
  "use strict";

  const $ = ED.$;
  const el = ED.el;

  function count(n, one, many) {
    return n === 1 ? one : n + " " + many;
  }

  // A fresh copy, so that edits never reach the catalog.
  function readyRoom(key) {
    const item = (ED.READY || []).find((r) => r.key === key);
    return item ? JSON.parse(JSON.stringify(item.room)) : null;
  }

  function card(item) {
    const room = item.room;
    const li = el("li", "ready-item");
    const b = el("button", "ready-card");
    b.type = "button";
    b.dataset.ready = item.key;
    const emo = el("span", "ready-emo", item.emoji);
    emo.setAttribute("aria-hidden", "true");
    const size = count(room.stations.length, "תחנה אחת", "תחנות") + " · " + room.minutes + " דקות";
    b.append(
      emo,
      el("span", "ready-title", room.title),
      el("span", "ready-who", room.players + " · " + item.subject),
      el("span", "ready-size", size)
    );
    b.addEventListener("click", () => openReady(item.key));
    li.append(b);
    return li;
  }

  function openReady(key) {
    const room = readyRoom(key);
    if (!room) return;
    ED.setRoom(room, "");
    ED.closeDialog("newDlg");
    ED.toast("נפתח החדר המוכן \"" + room.title + "\". אפשר לשנות בו הכול, ולשמור אותו אצלכם.");
  }

  function wireReady() {
    $("readyList").replaceChildren(...(ED.READY || []).map(card));
  }

  Object.assign(ED, { wireReady, readyRoom, openReady });
})();
