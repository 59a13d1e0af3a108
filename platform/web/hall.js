"use strict";
// The hall of fame from the page: its address (the settings' or ?hall=URL),
// and a share button beside each of the player's entries that has a
// recording. Names and reasons from the hall are text, never HTML.
const kelmoranHall = (() => {
  const DEFAULT_HALL = "http://127.0.0.1:8090";
  const KEPT_HALL = "kelmoranHall";

  // The hall's origin from a URL of a scheme, a host and a port; null for
  // anything more (a user, a path, a query), as the program's --hall has it.
  function originOf(text) {
    try {
      const url = new URL(text);
      if ((url.protocol !== "http:" && url.protocol !== "https:") || url.username !== "" ||
          url.password !== "" || url.pathname !== "/" || url.search !== "" || url.hash !== "" ||
          /[?#]$/.test(text)) {
        return null;
      }
      return url.origin;
    } catch {
      return null;
    }
  }
  // ?hall=URL holds for this visit only: a link cannot change the settings.
  const asked = originOf(new URLSearchParams(location.search).get("hall") ?? "");
  function keptHall() {
    try {
      return originOf(localStorage.getItem(KEPT_HALL) ?? "");
    } catch {
      return null;
    }
  }
  let chosen = null;  // in the settings panel during this visit
  const hall = () => asked ?? chosen ?? keptHall() ?? DEFAULT_HALL;

  // The hall's answer as an object, or null when it is no JSON.
  async function answerOf(response) {
    try {
      return await response.json();
    } catch {
      return null;
    }
  }

  // Sends a recording; the hall's answer in one line.
  async function share(entry, bytes) {
    const at = hall();
    let response;
    try {
      response = await fetch(at + "/api/entries", {
        method: "POST", body: bytes, headers: {"Content-Type": "application/octet-stream"}});
    } catch {
      // A hall that does not take this page's origin looks the same.
      return `The hall at ${at} cannot be reached from this page.`;
    }
    const answer = await answerOf(response);
    if (response.status === 201 && answer !== null) {
      return `The hall has entered entry ${entry} as number ${answer.id}: ${answer.name}, ` +
             `${answer.score} points, level ${answer.level}.`;
    }
    const reason = typeof answer?.error === "string" ? answer.error : "it gave no reason";
    const later = response.status === 429 || response.status === 503 ? " Send it again later." : "";
    return `The hall did not enter entry ${entry} (${response.status}): ${reason}.${later}`;
  }

  // The button that shares entry `entry`, whose recording `bytes()` reads;
  // `say` shows the answer.
  function shareButton(entry, bytes, say) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = "share";
    button.title = `Send the recording of entry ${entry} to the hall of fame`;
    button.addEventListener("click", async () => {
      button.blur();  // the game's keys are not the button's
      button.disabled = true;
      say(`Sending entry ${entry} to the hall…`);
      say(await share(entry, bytes()));
      button.disabled = false;
    });
    return button;
  }

  // The hall's address in the page's settings panel, and a way to the hall.
  function setUpPage() {
    const label = document.createElement("label");
    const input = document.createElement("input");
    input.id = "hall-url";
    input.type = "url";
    input.value = keptHall() ?? DEFAULT_HALL;
    label.append("Hall of fame ", input);
    input.addEventListener("change", () => {
      const origin = originOf(input.value);
      input.setCustomValidity(origin === null ? "a URL of a host and a port, no path" : "");
      if (origin === null) return;
      chosen = origin;
      try {
        localStorage.setItem(KEPT_HALL, origin);
      } catch {
        // Without storage the address lasts as long as the page.
      }
    });
    const close = document.getElementById("settings-close");
    close.parentNode.insertBefore(label, close);
    const link = document.createElement("a");
    link.href = "hall.html" + (asked !== null ? "?hall=" + encodeURIComponent(asked) : "");
    link.textContent = "Hall of fame";
    link.style.color = "inherit";
    document.getElementById("settings-open").after(link);
  }

  // hall.html has its own script over this one.
  if (document.getElementById("hall-table") === null) setUpPage();
  return {shareButton, hall, answerOf};
})();
