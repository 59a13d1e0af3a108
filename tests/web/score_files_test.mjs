// The table to and from files: saved as the very bytes of the player's
// hi.dat, and loaded from a file that the window wrote; a file that the
// program cannot read as a table is refused with the message that the native
// program gives for it, and the player's table stays.
// Usage: node score_files_test.mjs KELMORAN_BINARY SOURCE_DIR SITE_DIR
import assert from "node:assert/strict";
import {spawnSync} from "node:child_process";
import {copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync}
  from "node:fs";
import {tmpdir} from "node:os";
import {join, resolve} from "node:path";
import {closeChromium, eventually, launchChromium, LOW_TABLE, runCases, serveSite,
  waitForStart} from "./browser.mjs";

const [binary, source, site] = process.argv.slice(2);
const scratch = mkdtempSync(join(tmpdir(), "kelmoran-scores-"));
const downloads = join(scratch, "downloads");
mkdirSync(downloads);
const latin1 = (text) => Buffer.from(text, "latin1");
// A table that the window wrote, and a recording kept for the player's table.
const WINDOW_TABLE = readFileSync(join(source, "tests/e2e/recordings/fill-the-well.hi.dat"));
const RECORDING = "hi.dat.1.kmr";

// The first line of what the native program reports when it starts on this table.
function nativeMessage(table) {
  const directory = mkdtempSync(join(scratch, "native-"));
  copyFileSync(join(source, "data/klmoran.bin"), join(directory, "klmoran.bin"));
  writeFileSync(join(directory, "hi.dat"), table);
  writeFileSync(join(directory, "script"), "wait 2\n");
  const run = spawnSync(resolve(binary), ["--headless", "--script", "script"], {cwd: directory});
  assert.equal(run.status, 1, "the native program read the table");
  return run.stdout.toString("latin1").split(/\r?\n/).find((line) => line.trim() !== "").trim();
}

const server = await serveSite(site);
const browser = await launchChromium();
const page = await browser.newPage();
const session = await page.createCDPSession();
await session.send("Browser.setDownloadBehavior", {behavior: "allow", downloadPath: downloads});

// A fresh start with these files stored (latin1 texts or bytes).
async function startWith(files) {
  await page.goto(server.url);
  await page.evaluate((stored) => kelmoranStorage.save(Object.fromEntries(Object.entries(stored)
    .map(([name, text]) => [name, Uint8Array.from(text, (c) => c.charCodeAt(0))]))), files);
  await page.reload();
  await waitForStart(page);
}

async function stored() {
  return page.evaluate(async () => Object.fromEntries(Object.entries(await kelmoranStorage.load())
    .map(([name, bytes]) => [name, String.fromCharCode(...bytes)])));
}

// The file of this name chosen with the page's Load scores.
async function load(name, bytes) {
  const path = join(scratch, name);
  writeFileSync(path, bytes);
  const input = await page.$("#load-scores-file");
  await input.uploadFile(path);
}

const OLD = {"hi.dat": LOW_TABLE, [RECORDING]: "a recording of the old table"};

const failed = await runCases([
  ["Save scores downloads the player's hi.dat byte for byte", async () => {
    await startWith({"hi.dat": WINDOW_TABLE.toString("latin1")});
    await page.click("#save-scores");
    const saved = join(downloads, "hi.dat");
    assert.ok(await eventually(() => readdirSync(downloads).includes("hi.dat"), 5000),
              "nothing downloaded");
    assert.deepEqual(readFileSync(saved), WINDOW_TABLE);
    rmSync(saved);
  }],
  ["a table that the window wrote is loaded, stored and played, without the old recordings",
   async () => {
     await startWith(OLD);
     const reloaded = page.waitForNavigation();
     await load("window.dat", WINDOW_TABLE);
     await reloaded;
     await waitForStart(page);
     assert.deepEqual(await stored(), {"hi.dat": WINDOW_TABLE.toString("latin1")});
     assert.ok(await page.evaluate(() => !FS.analyzePath("/play/hi.dat.1.kmr").exists));
     assert.deepEqual(Buffer.from(await page.evaluate(() => [...FS.readFile("/play/hi.dat")])),
                      WINDOW_TABLE);
   }],
  ["a file that is no table is refused with the program's message, and the table stays",
   async () => {
     const cases = [
       ["one line", latin1("Only one line\r\n")],
       ["empty", latin1("")],
       ["nine of ten lines", latin1(LOW_TABLE.split("\r\n").slice(0, 9).join("\r\n") + "\r\n")],
     ];
     for (const [name, bytes] of cases) {
       const expected = nativeMessage(bytes);
       await startWith(OLD);
       await load(`${name}.dat`, bytes);
       assert.ok(await eventually(() => page.evaluate(
         (text) => document.getElementById("notice").textContent.includes(text), expected), 20000),
                 `${name}: no "${expected}" but "${await page.$eval("#notice", (n) => n.textContent)}"`);
       assert.deepEqual(await stored(), OLD, name);
       assert.equal(await page.evaluate(() => String.fromCharCode(...FS.readFile("/play/hi.dat"))),
                    LOW_TABLE, name);
     }
   }],
]);
await session.detach();
await closeChromium(browser);
server.close();
rmSync(scratch, {recursive: true, force: true});
process.exit(failed === 0 ? 0 : 1);
