"use strict";
// The page's buttons for a touch screen, and the input seen last: the buttons
// show after a touch and go at a key or a pad, and the footer speaks of what
// the player has (html's data-input: keys, touch or pad). A button is one of
// the host's actions, held and repeated as a pad's button is. A name is typed with
// the system's keyboard into a text field, whose text goes to the game's own
// line entry key by key while that waits; Enter ends it.
const touchControls = (() => {
  const root = document.documentElement;
  // Each button's action, numbered as the host's.
  const ACTIONS = {left: 0, right: 1, turn: 2, drop: 3, start: 4, esc: 5};
  // The buttons at each thumb: a name, what it shows, its size; a list is a row.
  const LAYOUT = [
    ["pad-left", [["esc", "Esc", "small"], [["left", "◀"], ["right", "▶"]]]],
    ["pad-right", [[["start", "Start / pause", "small"], ["name", "Name ⌨", "small"]],
                   [["turn", "⟳"], ["drop", "▼"]]]]];
  const held = new Map();  // a button held, and the pointer that holds it
  const field = document.createElement("input");
  let typed = "";  // what the field has typed into the game since the line entry began
  let nameButton = null;

  const keyEvent = (code, key) => ({code, key, repeat: false, shiftKey: false, ctrlKey: false,
                                    altKey: false, metaKey: false, preventDefault() {}});
  // A key typed into the game as the keyboard types it.
  function tap(code, key) {
    if (settingsDialog.open) return;
    onKeyDown(keyEvent(code, key));
    onKeyUp(keyEvent(code, key));
  }
  function act(name, down) {
    startSound();
    if (!started || (down && settingsDialog.open)) return;
    if (down && name === "esc" && replaying !== null) replayLeft = true;
    Module._kelmoran_action(ACTIONS[name], down ? 1 : 0);
    kelmoranPage.wake();
  }

  function release(button) {
    if (!held.delete(button)) return;
    button.classList.remove("held");
    act(button.dataset.key, false);
  }

  function makeButton([name, label, size]) {
    const button = document.createElement("button");
    button.type = "button";
    button.tabIndex = -1;
    button.textContent = label;
    button.dataset.key = name;
    button.setAttribute("aria-label", name);
    if (size) button.className = size;
    if (name === "name") {
      button.hidden = true;
      button.addEventListener("click", () => field.focus());
      nameButton = button;
      return button;
    }
    button.addEventListener("pointerdown", (event) => {
      event.preventDefault();  // the game's keys are not the button's focus
      if (held.has(button)) return;
      button.setPointerCapture(event.pointerId);
      held.set(button, event.pointerId);
      button.classList.add("held");
      act(name, true);
    });
    for (const type of ["pointerup", "pointercancel", "lostpointercapture"]) {
      button.addEventListener(type, (event) => {
        if (held.get(button) === event.pointerId) release(button);
      });
    }
    return button;
  }

  function seen(kind) {
    if (root.dataset.input === kind) return;
    root.dataset.input = kind;
    window.kelmoranPads?.listen();
    for (const button of [...held.keys()]) release(button);
    if (kind !== "touch") field.blur();
  }

  // The field's text against what it typed: the keys that make the one the other.
  function typeField() {
    const text = field.value;
    let same = 0;
    while (same < typed.length && same < text.length && typed[same] === text[same]) same++;
    for (let i = typed.length; i > same; i--) tap("Backspace", "Backspace");
    for (const character of text.slice(same)) {
      tap(/^[a-z]$/i.test(character) ? "Key" + character.toUpperCase() : "Space", character);
    }
    typed = text;
  }

  // The Name button while the game's line entry waits, with a fresh field.
  function lineEntry(waiting) {
    nameButton.hidden = !waiting || replaying !== null;
    field.value = typed = "";
    if (!waiting) field.blur();
  }

  function setUp() {
    for (const [id, rows] of LAYOUT) {
      const pad = document.createElement("div");
      pad.id = id;
      pad.className = "pad";
      for (const row of rows) {
        if (!Array.isArray(row[0])) {
          pad.append(makeButton(row));
          continue;
        }
        const line = document.createElement("div");
        line.append(...row.map(makeButton));
        pad.append(line);
      }
      document.body.append(pad);
    }
    field.id = "name-field";
    field.setAttribute("aria-label", "Name");
    for (const [name, value] of [["autocomplete", "off"], ["autocapitalize", "off"],
                                 ["autocorrect", "off"], ["spellcheck", "false"],
                                 ["enterkeyhint", "done"]]) {
      field.setAttribute(name, value);
    }
    field.addEventListener("input", typeField);
    // The field's keys are its own, but for those that type nothing.
    field.addEventListener("keydown", (event) => {
      if (event.key === "Enter") {
        // The line goes; one the game refuses is typed again from an empty field.
        tap("Enter", "Enter");
        field.value = typed = "";
      } else if (!event.isComposing && event.key !== "Backspace" && event.key.length > 1 &&
                 event.key !== "Unidentified") {
        event.preventDefault();
        return;
      }
      event.stopPropagation();
    });
    document.body.append(field);

    window.addEventListener("keydown", (event) => {
      if (event.target !== field) seen("keys");
    }, true);
    window.addEventListener("pointerdown", (event) => {
      if (event.pointerType === "touch") seen("touch");
    }, true);
    // A long press shows no menu but on a link and in the settings.
    document.addEventListener("contextmenu", (event) => {
      if (!event.target.closest("a, dialog")) event.preventDefault();
    });
    kelmoranPage.lineEntry = lineEntry;
    new ResizeObserver(fitCanvas).observe(canvas);
    seen(matchMedia("(pointer: coarse)").matches ? "touch" : "keys");
  }

  return {setUp, seen};
})();
window.kelmoranInput = touchControls;
touchControls.setUp();
