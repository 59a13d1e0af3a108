"use strict";
// The page's gamepads: read at each animation frame while one is connected,
// every change of a button or of the left stick handed to the program, which
// turns them into the game's keys by the same table as the window's. Only
// pads of the standard mapping, whose buttons the table knows by index.
// While the settings are open the pads are the panel's (the page's script).
// The browser polls the pads on a thread of its own, 60 times a second, for
// as long as the page listens for a pad or reads them: the page listens for
// a pad's first press but in a game played with the keyboard or touch that is
// not paused, where no pad is in use.
const kelmoranPads = (() => {
  const STICK = 32767;
  let last = new Map();  // each pad's index: what its buttons and stick were
  let watching = false;
  let listening = false, playing = false, paused = false;
  const onConnected = [];

  function read() {
    const pads = navigator.getGamepads ? [...navigator.getGamepads()] : [];
    const seen = new Map();
    const toGame = started && !settingsDialog.open;
    let told = false;  // the program heard of a change, and wakes for it
    for (const pad of pads) {
      if (!pad || !pad.connected || pad.mapping !== "standard") continue;
      const before = last.get(pad.index);
      const now = {buttons: pad.buttons.map((button) => button.pressed),
                   axes: [0, 1].map((axis) => Math.round((pad.axes[axis] ?? 0) * STICK))};
      seen.set(pad.index, now);
      if (!started) continue;
      if (!before) {
        Module._kelmoran_pad_added();
        told = true;
      }
      now.buttons.forEach((down, index) => {
        const was = before ? before.buttons[index] : false;
        // A press while the panel is open is the panel's; its release
        // reaches the program, which lets go of what is not held.
        if (down !== was && (toGame || !down)) {
          Module._kelmoran_pad_button(index, down ? 1 : 0);
          told = true;
          // The page shows the controls of the input used last.
          if (down) window.kelmoranInput?.seen("pad");
        }
      });
      now.axes.forEach((position, axis) => {
        if (toGame && (!before || before.axes[axis] !== position)) {
          Module._kelmoran_pad_axis(axis, position);
          told = true;
        }
      });
    }
    for (const index of last.keys()) {
      if (!seen.has(index) && started) {
        Module._kelmoran_pad_removed();
        told = true;
      }
    }
    last = seen;
    if (told) kelmoranPage.wake();
    watching = seen.size > 0 || pads.some((pad) => pad);
    if (watching) requestAnimationFrame(read);
    else listen();
  }

  // One read a frame while pads are there; the read after the last one went
  // tells the program so, and ends the reads.
  function connected() {
    window.kelmoranInput?.seen("pad");
    onConnected.forEach((handler) => handler());
    if (watching) return;
    watching = true;
    requestAnimationFrame(read);
  }

  // Listens or stops as the game, the pause and the input seen last say. Only
  // the end of all listening stops the browser's polling, also that which
  // the reads started.
  function listen() {
    const wanted = watching || !playing || paused ||
                   document.documentElement.dataset.input === "pad";
    if (wanted === listening) return;
    listening = wanted;
    if (wanted) window.addEventListener("gamepadconnected", connected);
    else window.removeEventListener("gamepadconnected", connected);
  }

  listen();
  return {
    read,
    listen,
    // A handler for each pad that comes.
    onConnected: (handler) => onConnected.push(handler),
    // Whether a game is being played, and whether the program is paused.
    playing(now) {
      playing = now;
      listen();
    },
    paused(now) {
      paused = now;
      listen();
    },
  };
})();
window.kelmoranPads = kelmoranPads;
