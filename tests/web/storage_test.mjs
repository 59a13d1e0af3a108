// The player's hi.dat in the browser's storage (IndexedDB): a name entered in
// a real game (the keypad's digits in it, whatever NumLock says) survives a
// reload, and a write the browser refuses ends with the game's error and
// leaves the stored table whole.
// Usage: node storage_test.mjs KELMORAN_BINARY SOURCE_DIR SITE_DIR
import assert from "node:assert/strict";
import {closeChromium, eventually, launchChromium, pause, runCases, serveSite, wellDarkness}
  from "./browser.mjs";

const site = process.argv[4];
// Ten low scores, so that any game's score enters the table.
const LOW_TABLE = Array.from({length: 10}, (_, i) => `Low${i}`.padEnd(20) + `1 0000${9 - i}\r\n`)
                       .join("");

const server = await serveSite(site);
const browser = await launchChromium();
const page = await browser.newPage();

// The stored files as latin1 texts.
function storedFiles() {
  return page.evaluate(async () => {
    const files = await kelmoranStorage.load();
    const texts = {};
    for (const [name, bytes] of Object.entries(files)) {
      texts[name] = String.fromCharCode(...bytes);
    }
    return texts;
  });
}

// Reloads the page, which starts the program.
async function reloadAndStart() {
  await page.reload();
  await page.waitForFunction(() => /press a key/i.test(document.getElementById("notice").textContent));
}

// A fresh visit with this table stored: the page started, a game played with
// one drop, ended, and at the name prompt.
async function playToNamePrompt(table) {
  await page.goto(server.url);
  await page.evaluate((text) => kelmoranStorage.save(
    {"hi.dat": Uint8Array.from(text, (c) => c.charCodeAt(0))}), table);
  await reloadAndStart();
  assert.ok(await eventually(async () => await wellDarkness(page) < 0.5, 5000), "no attract");
  await page.keyboard.press("Space");
  assert.ok(await eventually(async () => await wellDarkness(page) > 0.8, 10000), "no game");
  await page.keyboard.press("Space");
  await pause(1000);
  await page.keyboard.press("Escape");
  await pause(800);
}

const failed = await runCases([
  ["a name entered after a game is stored, and is there after a reload", async () => {
    await playToNamePrompt(LOW_TABLE);
    await page.keyboard.type("Tester");
    // The keypad's digits, with NumLock off (the key says ArrowLeft) and on.
    const session = await page.createCDPSession();
    for (const [key, keyCode] of [["ArrowLeft", 37], ["2", 98]]) {
      for (const type of ["rawKeyDown", "keyUp"]) {
        await session.send("Input.dispatchKeyEvent",
                           {type, key, code: key === "2" ? "Numpad2" : "Numpad4",
                            windowsVirtualKeyCode: keyCode, location: 3});
      }
    }
    await session.detach();
    await page.keyboard.press("Enter");
    assert.ok(await eventually(async () => /^Tester42 {12}1 /.test((await storedFiles())["hi.dat"]),
                               5000), "the new table was not stored");
    assert.deepEqual(Object.keys(await storedFiles()), ["hi.dat"]);
    await reloadAndStart();
    assert.ok(await eventually(() => page.evaluate(
      () => FS.analyzePath("/play/hi.dat").exists &&
            String.fromCharCode(...FS.readFile("/play/hi.dat")).startsWith("Tester42")), 5000),
              "the game did not read the stored table");
  }],
  ["a write the browser refuses gives Disk full and keeps the stored table", async () => {
    await playToNamePrompt(LOW_TABLE);
    await page.evaluate(() => {
      IDBObjectStore.prototype.put = () => {
        throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      };
    });
    await page.keyboard.type("Tester");
    await page.keyboard.press("Enter");
    assert.ok(await eventually(() => page.evaluate(
      () => String.fromCharCode(...output).includes("Disk full in module KELMORAN")), 5000),
              "no error report");
    await page.reload();
    assert.deepEqual(await storedFiles(), {"hi.dat": LOW_TABLE});
  }],
]);
await closeChromium(browser);
server.close();
process.exit(failed === 0 ? 0 : 1);
