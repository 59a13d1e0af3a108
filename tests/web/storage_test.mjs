// The player's hi.dat in the browser's storage (IndexedDB): a name entered in
// a real game (the keypad's digits in it, whatever NumLock says) survives a
// reload, with the recording of that game, and a write the browser refuses
// ends with the game's error and leaves the stored table whole. The first
// entry asks the browser to keep the site's storage; a visit that changes
// none of the player's files stores nothing.
// Usage: node storage_test.mjs KELMORAN_BINARY SOURCE_DIR SITE_DIR
import assert from "node:assert/strict";
import {closeChromium, eventually, launchChromium, LOW_TABLE, pause, playOneDrop,
  playToNamePrompt, runCases, serveSite, waitForStart} from "./browser.mjs";

const site = process.argv[4];
const server = await serveSite(site);
const browser = await launchChromium();
const page = await browser.newPage();
// The times the page asked the browser to keep its storage.
await page.evaluateOnNewDocument(() => {
  window.keepAsked = 0;
  const persist = navigator.storage.persist.bind(navigator.storage);
  navigator.storage.persist = () => {
    window.keepAsked++;
    return persist();
  };
});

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
  await waitForStart(page);
}

const failed = await runCases([
  ["a visit that changes no file stores none over what another tab stored", async () => {
    await page.goto(server.url);
    // As another tab would, while this one starts.
    await page.evaluate((text) => kelmoranStorage.save(
      {"hi.dat": Uint8Array.from(text, (c) => c.charCodeAt(0))}), LOW_TABLE);
    await waitForStart(page);
    // Past the page's look at its files, once a second.
    await pause(2500);
    assert.deepEqual(await storedFiles(), {"hi.dat": LOW_TABLE});
    assert.equal(await page.evaluate(() => keepAsked), 0, "asked to keep with no score");
  }],
  ["a name entered after a game is stored, and is there after a reload", async () => {
    await playToNamePrompt(page, server.url, LOW_TABLE);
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
    assert.equal(await page.evaluate(() => keepAsked), 0, "asked to keep before an entry");
    await page.keyboard.press("Enter");
    assert.ok(await eventually(async () => /^Tester42 {12}1 /.test((await storedFiles())["hi.dat"]),
                               5000), "the new table was not stored");
    // The table and the recording of its new entry's game, never the picture.
    assert.ok(await eventually(async () => Object.keys(await storedFiles()).sort().join() ===
                                           "hi.dat,hi.dat.1.kmr", 5000),
              `stored: ${Object.keys(await storedFiles())}`);
    assert.equal(await page.evaluate(() => keepAsked), 1, "not asked to keep the scores");
    await reloadAndStart();
    assert.ok(await eventually(() => page.evaluate(
      () => FS.analyzePath("/play/hi.dat").exists &&
            String.fromCharCode(...FS.readFile("/play/hi.dat")).startsWith("Tester42") &&
            FS.analyzePath("/play/hi.dat.1.kmr").exists), 5000),
              "the game did not read the stored table and recording");
  }],
  ["two tabs that read the same table keep each other's new scores", async () => {
    await page.goto(server.url);
    await page.evaluate((text) => kelmoranStorage.save(
      {"hi.dat": Uint8Array.from(text, (c) => c.charCodeAt(0))}), LOW_TABLE);
    await reloadAndStart();
    // The second tab reads the table before the first stores its score.
    const second = await browser.newPage();
    try {
      await second.goto(server.url);
      await waitForStart(second);
      for (const [tab, name] of [[page, "Alpha"], [second, "Beta"]]) {
        await tab.bringToFront();
        await playOneDrop(tab);
        await tab.keyboard.type(name);
        await tab.keyboard.press("Enter");
        assert.ok(await eventually(async () => (await storedFiles())["hi.dat"].includes(name),
                                   5000), `${name} was not stored`);
      }
      const table = (await storedFiles())["hi.dat"].split("\r\n");
      assert.equal(table.length, 11, "ten entries");
      for (const name of ["Alpha", "Beta"]) {
        assert.ok(table.some((line) => line.startsWith(name)), `${name} lost: ${table}`);
      }
      assert.ok(!table.includes("Low8                1 00001"), "the lowest two stay out");
      // The second tab's own table shows the first tab's score too.
      assert.ok(await second.evaluate(() => String.fromCharCode(...FS.readFile("/play/hi.dat"))
                                              .includes("Alpha")), "the tab's table lacks Alpha");
    } finally {
      await second.close();
    }
  }],
  ["a write the browser refuses gives Disk full and keeps the stored table", async () => {
    await playToNamePrompt(page, server.url, LOW_TABLE);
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
