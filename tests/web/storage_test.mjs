// The player's hi.dat in the browser's storage (IndexedDB): a name entered in
// a real game (the keypad's digits in it, whatever NumLock says) survives a
// reload, with the recording of that game, and a write the browser refuses
// ends with the game's error and leaves the stored table whole. The first
// entry asks the browser to keep the site's storage; a visit that changes
// none of the player's files stores nothing.
// Usage: node storage_test.mjs KELMORAN_BINARY SOURCE_DIR SITE_DIR
import assert from "node:assert/strict";
import {mkdtempSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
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

// Reloads the page (or another tab), which starts the program.
async function reloadAndStart(tab = page) {
  await tab.reload();
  await waitForStart(tab);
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
  ["two tabs that read the same table keep each other's new scores and recordings", async () => {
    // Recordings of three of the stored entries: the first moves down, the
    // last two are pushed out.
    const seeded = {"hi.dat.1.kmr": "Low0's game", "hi.dat.9.kmr": "Low8's game",
                    "hi.dat.10.kmr": "Low9's game"};
    await page.goto(server.url);
    await page.evaluate((texts) => kelmoranStorage.save(Object.fromEntries(Object.entries(texts)
      .map(([name, text]) => [name, Uint8Array.from(text, (c) => c.charCodeAt(0))]))),
                        {"hi.dat": LOW_TABLE, ...seeded});
    await reloadAndStart();
    // The second tab reads the table before the first stores its score.
    const second = await browser.newPage();
    const recorded = {};
    try {
      await second.goto(server.url);
      await waitForStart(second);
      for (const [tab, name] of [[page, "Alpha"], [second, "Beta"]]) {
        await tab.bringToFront();
        await playOneDrop(tab);
        await tab.keyboard.type(name);
        await tab.keyboard.press("Enter");
        // The game's recording in its tab, under that tab's own table: entry 1.
        assert.ok(await eventually(() => tab.evaluate((seed) => FS.analyzePath("/play/hi.dat.1.kmr")
          .exists && String.fromCharCode(...FS.readFile("/play/hi.dat.1.kmr")) !== seed,
                                                      seeded["hi.dat.1.kmr"]), 5000),
                  `${name} not recorded`);
        recorded[name] = await tab.evaluate(
          () => String.fromCharCode(...FS.readFile("/play/hi.dat.1.kmr")));
        assert.ok(await eventually(async () => Object.values(await storedFiles())
                                                 .includes(recorded[name]), 5000),
                  `${name}'s recording was not stored`);
      }
      assert.notEqual(recorded.Alpha, recorded.Beta, "two games, one recording");
      const stored = await storedFiles();
      const table = stored["hi.dat"].split("\r\n");
      assert.equal(table.length, 11, "ten entries");
      recorded.Low0 = seeded["hi.dat.1.kmr"];
      for (const name of ["Alpha", "Beta", "Low0"]) {
        const entry = table.findIndex((line) => line.startsWith(name)) + 1;
        assert.ok(entry > 0, `${name} lost: ${table}`);
        assert.ok(stored[`hi.dat.${entry}.kmr`] === recorded[name],
                  `entry ${entry} (${name}) is stored with another recording`);
      }
      assert.ok(!table.includes("Low8                1 00001"), "the lowest two stay out");
      assert.deepEqual(Object.keys(stored).filter((name) => name !== "hi.dat").sort(),
                       ["hi.dat.1.kmr", "hi.dat.2.kmr", "hi.dat.3.kmr"],
                       "stored besides the table (the entries pushed out have no recording)");
      // The second tab's game reads the merged table and both recordings at its next start.
      await reloadAndStart(second);
      assert.deepEqual(await second.evaluate(() => Object.fromEntries(
        ["hi.dat", "hi.dat.1.kmr", "hi.dat.2.kmr", "hi.dat.3.kmr"].map(
          (name) => [name, String.fromCharCode(...FS.readFile("/play/" + name))]))),
                       stored, "the tab's directory is not the stored one");
    } finally {
      await second.close();
    }
  }],
  ["a table loaded in one tab is not undone by another tab that read the old one", async () => {
    await page.goto(server.url);
    await page.evaluate((text) => kelmoranStorage.save(
      {"hi.dat": Uint8Array.from(text, (c) => c.charCodeAt(0))}), LOW_TABLE);
    await reloadAndStart();
    const second = await browser.newPage();
    const scratch = mkdtempSync(join(tmpdir(), "kelmoran-load-"));
    try {
      await second.goto(server.url);
      await waitForStart(second);
      const loaded = LOW_TABLE.replaceAll("Low", "Put");
      writeFileSync(join(scratch, "hi.dat"), loaded, "latin1");
      // A loaded table starts the page again.
      const started = page.waitForNavigation({timeout: 30000});
      await (await page.$("#load-scores-file")).uploadFile(join(scratch, "hi.dat"));
      await started;
      await waitForStart(page);
      assert.equal((await storedFiles())["hi.dat"], loaded, "the table was not loaded");
      await second.bringToFront();
      await playOneDrop(second);
      await second.keyboard.type("Beta");
      await second.keyboard.press("Enter");
      assert.ok(await eventually(async () => (await storedFiles())["hi.dat"].includes("Beta"),
                                 5000), "Beta was not stored");
      const table = (await storedFiles())["hi.dat"].split("\r\n");
      assert.deepEqual(table.filter((line) => !line.startsWith("Put")).map((line) => line.trim()),
                       [table.find((line) => line.startsWith("Beta")).trim(), ""],
                       "the replaced table came back");
    } finally {
      await second.close();
      rmSync(scratch, {recursive: true});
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
