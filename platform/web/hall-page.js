"use strict";
// hall.html: the hall's best entries (names as text, never HTML), each with a
// button that plays it in the tab by the page's replay viewer. Over hall.js.
(() => {
  // The page's replay viewer takes its recording through the tab's storage.
  const PENDING_REPLAY = "kelmoranReplay";
  const MAX_RECORDING_BYTES = 8 << 20;
  const SHOWN_ENTRIES = 100;

  function bytesToBase64(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  // Entry `id`'s recording, handed to the page's replay viewer in this tab.
  async function watch(id, say) {
    say(`Fetching the recording of number ${id}…`);
    try {
      const response = await fetch(
        `${kelmoranHall.hall()}/api/entries/${encodeURIComponent(id)}/recording`);
      if (!response.ok) {
        const answer = await kelmoranHall.answerOf(response);
        say(`The hall has no recording of number ${id} (${response.status}): ` +
            `${typeof answer?.error === "string" ? answer.error : "no reason given"}.`);
        return;
      }
      const bytes = new Uint8Array(await response.arrayBuffer());
      if (bytes.length > MAX_RECORDING_BYTES) {
        say(`The recording of number ${id} is larger than a recording.`);
        return;
      }
      sessionStorage.setItem(PENDING_REPLAY, bytesToBase64(bytes));
    } catch (error) {
      say(`The recording of number ${id} cannot be watched here (${error.name}).`);
      return;
    }
    location.href = "./";
  }

  // hall.html: the hall's best entries, each with a button that plays it.
  async function showHall() {
    const state = document.getElementById("hall-state");
    const say = (text) => {
      state.textContent = text;
    };
    const at = kelmoranHall.hall();
    document.getElementById("hall-address").textContent = at;
    let entries;
    try {
      const response = await fetch(`${at}/api/entries?limit=${SHOWN_ENTRIES}`);
      entries = await kelmoranHall.answerOf(response);
      if (!response.ok || !Array.isArray(entries)) {
        say(`The hall at ${at} answered ${response.status}` +
            (typeof entries?.error === "string" ? `: ${entries.error}.` : "."));
        return;
      }
    } catch {
      say(`The hall at ${at} cannot be reached from this page.`);
      return;
    }
    const body = document.querySelector("#hall-table tbody");
    entries.forEach((entry, i) => {
      const row = body.insertRow();
      for (const value of [i + 1, entry.name, entry.score, entry.level, entry.version,
                           entry.submitted]) {
        row.insertCell().textContent = String(value ?? "");
      }
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = "watch";
      button.addEventListener("click", () => watch(entry.id, say));
      row.insertCell().append(button);
    });
    document.getElementById("hall-table").hidden = entries.length === 0;
    say(entries.length === 0 ? "The hall has no entries yet." : "");
  }

  showHall();
})();
