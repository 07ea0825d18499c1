// Riddlehall game page, the small builders every screen uses (buttons, tiles, cards, the answer
// form, message lines).

(function () {
  "use strict";

  const P = PLAY;
  const { THEME, el } = P;

  function attrs(node, map) {
    for (const k of Object.keys(map)) node.setAttribute(k, map[k]);
    return node;
  }

  function button(cls, caption, onClick) {
    const b = el("button", cls, caption);
    b.type = "button";
    if (onClick) b.addEventListener("click", onClick);
    return b;
  }

  function art(cls) {
    const box = el("div", "art" + (cls ? " " + cls : ""));
    box.setAttribute("aria-hidden", "true");
    box.innerHTML = typeof artSVG === "function" ? artSVG(THEME) : "";
    return box;
  }

  function tiles(letters, cls) {
    const row = el("div", "tiles");
    for (const l of letters) row.appendChild(el("span", cls || "tile", l));
    return row;
  }

  let uid = 0;
  function nextId(prefix) {
    uid++;
    return prefix + "-" + uid;
  }

  function shake(node) {
    node.classList.remove("shake");
    void node.offsetWidth; // restart the animation
    node.classList.add("shake");
  }

  function actionsOf(...buttons) {
    const row = el("div", "ov-actions");
    row.append(...buttons);
    return row;
  }

  function bigEmoji(e) {
    return attrs(el("div", "big-emoji", e), { "aria-hidden": "true" });
  }

  function card(extra) {
    return el("div", "card" + (extra ? " " + extra : ""));
  }

  // The answer form shared by the station and the final word.
  function answerForm(label, placeholder, numeric, onSubmit) {
    const form = el("form", "answer");
    form.noValidate = true;
    form.setAttribute("autocomplete", "off");
    const id = nextId("answer");
    const lab = el("label", "sr-only", label);
    lab.htmlFor = id;
    const input = attrs(el("input", "field"), {
      id,
      type: "text",
      placeholder,
      autocomplete: "off",
      autocorrect: "off",
      autocapitalize: "off",
      spellcheck: "false",
      enterkeyhint: "done",
      dir: "auto",
    });
    if (numeric) input.setAttribute("inputmode", "numeric");
    const submit = el("button", "btn gold check", "בדיקה ✓");
    submit.type = "submit";
    form.append(lab, input, submit);
    form.addEventListener("submit", (e) => {
      e.preventDefault();
      onSubmit(input.value);
    });
    return { form, input };
  }

  function messageLine() {
    return attrs(el("div", "msg"), { role: "status", "aria-live": "polite" });
  }

  function say(line, words, ok) {
    line.textContent = words;
    line.classList.toggle("ok", !!ok);
  }

  Object.assign(P, { attrs, button, art, tiles, nextId, shake, actionsOf, bigEmoji, card, answerForm, messageLine, say });
})();
