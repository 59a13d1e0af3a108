// Recordings between the window and the page, one format both ways: the
// games that the window recorded, dropped onto the page, play there at their
// pace to the recorded last screen and table, pausable; and the recording
// that the page keeps of a game in its table replays natively.
// Usage: node recordings_test.mjs KELMORAN_BINARY SOURCE_DIR SITE_DIR
import assert from "node:assert/strict";
import {spawnSync} from "node:child_process";
import {mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {closeChromium, eventually, launchChromium, LOW_TABLE, pause, playToNamePrompt, runCases,
  serveSite, waitForStart} from "./browser.mjs";

const [binary, source, site] = process.argv.slice(2);
const scratch = mkdtempSync(join(tmpdir(), "kelmoran-recordings-"));
const downloads = join(scratch, "downloads");
mkdirSync(downloads);
const fixture = (name) => join(source, "tests/e2e/recordings", name);

const server = await serveSite(site);
const browser = await launchChromium();
const page = await browser.newPage();
const session = await page.createCDPSession();
await session.send("Browser.setDownloadBehavior", {behavior: "allow", downloadPath: downloads});

// The page started afresh (with this query), and these bytes dropped onto it
// as a file.
async function drop(page, bytes, query = "") {
  await page.goto(server.url + query);
  await waitForStart(page);
  const reloaded = page.waitForNavigation();
  await page.evaluate((text) => {
    const data = new DataTransfer();
    data.items.add(new File([Uint8Array.from(atob(text), (c) => c.charCodeAt(0))], "game.kmr"));
    window.dispatchEvent(new DragEvent("drop", {dataTransfer: data, cancelable: true}));
  }, Buffer.from(bytes).toString("base64"));
  await reloaded;
  await page.waitForFunction(() => !document.getElementById("marker").hidden);
}

async function replayEnd(page, milliseconds) {
  await page.waitForFunction(() => window.kelmoranReplayEnd !== undefined,
                             {timeout: milliseconds});
  return page.evaluate(() => ({...window.kelmoranReplayEnd,
                               card: document.getElementById("notice").textContent}));
}

const canvasPicture = () => page.$eval("#screen", (canvas) => canvas.toDataURL());
const FIXTURES = ["fill-the-well", "spread-the-pieces", "to-level-three", "bombs-and-stones"];

// The replay's end against the fixture's final screen; its verdict covers
// the final hi.dat too.
function assertRecordedEnd(end, name) {
  assert.equal(end.hash, readFileSync(fixture(`${name}.hash`), "latin1").trim(), name);
  assert.equal(end.verdict, "played as recorded", name);
  assert.ok(end.card.includes(end.hash), end.card);
}

const failed = await runCases([
  ["each window recording dropped onto the page ends on its recorded screen and table",
   async () => {
     // At their recorded pace, so at once, each but the first in a browser of its own.
     const others = await Promise.all(FIXTURES.slice(1).map(async (name) => {
       const browser = await launchChromium();
       const page = await browser.newPage();
       await drop(page, readFileSync(fixture(`${name}.kmr`)));
       return {name, browser, page};
     }));
     try {
       // With its sound, which starts with a key that the replay ignores.
       await drop(page, readFileSync(fixture(`${FIXTURES[0]}.kmr`)), "?capture");
       await page.keyboard.press("Enter");
       await pause(3000);
       // Paused, the picture stands and the replay does not end.
       await page.keyboard.press("Space");
       await pause(300);
       const held = await canvasPicture();
       await pause(1500);
       assert.equal(await canvasPicture(), held, "the paused replay went on");
       await page.keyboard.press("Space");
       assertRecordedEnd(await replayEnd(page, 60000), FIXTURES[0]);
       assert.ok(await page.$eval("#marker", (marker) => !marker.hidden));
       const loudest = await page.evaluate(() => captured.reduce(
         (m, chunk) => chunk.reduce((n, v) => Math.max(n, Math.abs(v)), m), 0));
       assert.ok(loudest > 0.02, `the replay was silent (${loudest})`);
       for (const other of others) assertRecordedEnd(await replayEnd(other.page, 60000), other.name);
     } finally {
       for (const other of others) await closeChromium(other.browser);
     }
   }],
  ["Escape leaves a replay, and the card says so", async () => {
    await drop(page, readFileSync(fixture("to-level-three.kmr")));
    await pause(1500);
    await page.keyboard.press("Escape");
    assert.equal((await replayEnd(page, 10000)).verdict, "left by the viewer");
  }],
  ["a file that is no recording gets the program's verdict on the card", async () => {
    const cases = [
      ["not a recording", Buffer.from("hello\n")],
      ["damaged at byte 40", (() => {
        const bytes = Buffer.from(readFileSync(fixture("fill-the-well.kmr")));
        bytes[40] ^= 0xff;
        return bytes;
      })()],
    ];
    for (const [expected, bytes] of cases) {
      const path = join(scratch, "chosen.kmr");
      writeFileSync(path, bytes);
      const native = spawnSync(binary, ["--replay", path, "--headless"]);
      assert.equal(native.status, 1, expected);
      const message = native.stderr.toString().trim().replace(/^kelmoran: [^:]*: /, "");
      await page.goto(server.url);
      await waitForStart(page);
      const reloaded = page.waitForNavigation();
      await (await page.$("#watch-file")).uploadFile(path);
      await reloaded;
      const end = await replayEnd(page, 10000);
      assert.ok(end.verdict.startsWith(message), `${expected}: ${end.verdict} / ${message}`);
    }
  }],
  ["a game in the page's table is offered as a recording that replays natively", async () => {
    await playToNamePrompt(page, server.url, LOW_TABLE);
    await page.keyboard.type("Pager");
    await page.keyboard.press("Enter");
    const link = '#games a[download="hi.dat.1.kmr"]';
    await page.waitForSelector(link, {timeout: 10000});
    await page.click(link);
    assert.ok(await eventually(() => readdirSync(downloads).includes("hi.dat.1.kmr"), 5000),
              "nothing downloaded");
    const path = join(downloads, "hi.dat.1.kmr");
    const kept = await page.evaluate(() => [...FS.readFile("/play/hi.dat.1.kmr")]);
    assert.deepEqual(readFileSync(path), Buffer.from(kept));
    const native = spawnSync(binary, ["--replay", path, "--headless"]);
    assert.equal(native.status, 0, native.stderr.toString());
    assert.match(native.stdout.toString(), /^[0-9a-f]{16}\n$/m);
  }],
]);
await session.detach();
await closeChromium(browser);
server.close();
rmSync(scratch, {recursive: true, force: true});
process.exit(failed === 0 ? 0 : 1);
