// The hall of fame from the page, against the build's hall server on
// loopback (KELMORAN_HALL): hall.html shows the hall's table with its names as
// text, plays an entry in the tab with the page's replay viewer, and says
// when no hall answers; the page's share button sends one of the player's
// entries to the hall of its settings.
// Usage: node hall_test.mjs KELMORAN_BINARY SOURCE_DIR SITE_DIR
import assert from "node:assert/strict";
import {spawn, spawnSync} from "node:child_process";
import {copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {createServer} from "node:net";
import {tmpdir} from "node:os";
import {join, resolve} from "node:path";
import {closeChromium, eventually, launchChromium, runCases, serveSite, stopServing,
  waitForStart} from "./browser.mjs";

const [binary, source, site] = process.argv.slice(2).map((path) => resolve(path));
const hallBinary = process.env.KELMORAN_HALL;
assert.ok(hallBinary, "KELMORAN_HALL names the build's hall server");
const scratch = mkdtempSync(join(tmpdir(), "kelmoran-hall-page-"));

const LOW_TABLE = ["Ada", "Ben", "Cleo", "Dan", "Eve", "Finn", "Gail", "Hal", "Iris", "Joe"]
  .map((name) => name.padEnd(20) + "1 00001\r\n").join("");

// A game that enters a table of low scores under `name`, recorded headless:
// its recording, the table it left, and its entry as that table has it.
function recordedGame(name) {
  const dir = mkdtempSync(join(scratch, "game-"));
  copyFileSync(join(source, "data/klmoran.bin"), join(dir, "klmoran.bin"));
  writeFileSync(join(dir, "hi.dat"), LOW_TABLE, "latin1");
  writeFileSync(join(dir, "game.txt"), ['key " "', 'key "4"', 'key " "', "wait 1", "key esc",
    "wait 0.5", `type "${name}"`, "key enter", "wait 0.5", "key esc", "wait 1", ""].join("\n"));
  const run = spawnSync(binary, ["--headless", "--script", "game.txt", "--record", "game.kmr"],
                        {cwd: dir});
  assert.equal(run.status, 0, run.stderr.toString());
  const table = readFileSync(join(dir, "hi.dat"));
  const line = table.toString("latin1").split("\r\n")[0];
  assert.equal(line.slice(0, 20).trimEnd(), name, "the game made no entry");
  const entry = {name, level: Number(line[20] + line.slice(27)), score: Number(line.slice(22, 27))};
  return {recording: readFileSync(join(dir, "game.kmr")), table, entry};
}

async function freePort() {
  const probe = createServer();
  await new Promise((resolve) => probe.listen(0, "127.0.0.1", resolve));
  const {port} = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

const server = await serveSite(site);
const hallPort = await freePort();
const hallUrl = `http://127.0.0.1:${hallPort}`;
const hall = spawn(hallBinary, ["--listen", `127.0.0.1:${hallPort}`,
                                "--database", join(scratch, "hall.sqlite"),
                                "--origin", new URL(server.url).origin],
                   {stdio: ["ignore", "inherit", "inherit"]});
// The hall goes with the test, whichever way it ends.
process.on("exit", () => hall.kill());
assert.ok(await eventually(() => fetch(`${hallUrl}/api/entries`).then((r) => r.ok, () => false),
                           10000), "the hall did not start");
const browser = await launchChromium();
const page = await browser.newPage();

const marked = recordedGame("<b>Bo</b>&lt;");
const sharer = recordedGame("Sharer");
const entered = await fetch(`${hallUrl}/api/entries`, {method: "POST", body: marked.recording,
  headers: {"Content-Type": "application/octet-stream"}});
assert.equal(entered.status, 201, await entered.text());

const hallRows = () => page.$$eval("#hall-table tbody tr", (rows) => rows.map(
  (row) => [...row.cells].map((cell) => cell.textContent)));

const failed = await runCases([
  ["hall.html shows the hall's table, a name with HTML in it as text", async () => {
    await page.goto(`${server.url}hall.html?hall=${encodeURIComponent(hallUrl)}`);
    await page.waitForSelector("#hall-table:not([hidden]) tbody tr", {timeout: 10000});
    const [row] = await hallRows();
    assert.deepEqual(row.slice(0, 4), ["1", marked.entry.name, String(marked.entry.score),
                                       String(marked.entry.level)]);
    assert.match(row[5], /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/);
    assert.equal(await page.$$eval("#hall-table b", (found) => found.length), 0);
  }],
  ["an entry of the hall plays in the tab with the page's replay viewer", async () => {
    const loaded = page.waitForNavigation();
    await page.click("#hall-table tbody tr button");
    await loaded;
    await page.waitForFunction(() => !document.getElementById("marker").hidden, {timeout: 10000});
    await page.waitForFunction(() => window.kelmoranReplayEnd !== undefined, {timeout: 30000});
    const end = await page.evaluate(() => window.kelmoranReplayEnd);
    assert.equal(end.verdict, "played as recorded");
    // The last screen of the same recording replayed natively.
    const path = join(scratch, "marked.kmr");
    writeFileSync(path, marked.recording);
    const native = spawnSync(binary, ["--replay", path, "--headless"]);
    assert.equal(native.status, 0, native.stderr.toString());
    assert.equal(end.hash, native.stdout.toString().trim());
  }],
  ["the share button sends the player's entry to the hall of the settings", async () => {
    await page.goto(server.url);
    await waitForStart(page);
    // The hall of ?hall= earlier was for its visit only.
    assert.equal(await page.$eval("#hall-url", (input) => input.value), "http://127.0.0.1:8090");
    await page.click("#settings-open");
    await page.click("#hall-url", {clickCount: 3});
    await page.keyboard.type(hallUrl + "/");
    await page.click("#settings-close");
    await page.evaluate(([table, recording]) => kelmoranStorage.save({
      "hi.dat": Uint8Array.from(atob(table), (c) => c.charCodeAt(0)),
      "hi.dat.1.kmr": Uint8Array.from(atob(recording), (c) => c.charCodeAt(0))}),
    [sharer.table.toString("base64"), sharer.recording.toString("base64")]);
    await page.reload();
    await waitForStart(page);
    assert.equal(await page.$eval("#hall-url", (input) => input.value), hallUrl);
    await page.click("#games button");
    await page.waitForFunction(() => /hall has entered entry 1/.test(
      document.getElementById("notice").textContent), {timeout: 20000});
    const notice = await page.$eval("#notice", (element) => element.textContent);
    assert.match(notice, new RegExp(`as number \\d+: Sharer, ${sharer.entry.score} points, ` +
                                    `level ${sharer.entry.level}\\.$`));
    const entries = await (await fetch(`${hallUrl}/api/entries`)).json();
    assert.ok(entries.some((entry) => entry.name === "Sharer" &&
                                      entry.score === sharer.entry.score), JSON.stringify(entries));
    // Sent again, the hall's reason is shown.
    await page.click("#games button");
    await page.waitForFunction(() => /did not enter entry 1 \(422\): ./.test(
      document.getElementById("notice").textContent), {timeout: 20000});
  }],
  ["hall.html says so when no hall answers", async () => {
    const absent = `http://127.0.0.1:${await freePort()}`;
    await page.goto(`${server.url}hall.html?hall=${encodeURIComponent(absent)}`);
    await page.waitForFunction((at) => document.getElementById("hall-state").textContent ===
                               `The hall at ${at} cannot be reached from this page.`,
                               {timeout: 10000}, absent);
    assert.ok(await page.$eval("#hall-table", (table) => table.hidden));
  }],
]);
await closeChromium(browser);
hall.kill();
await stopServing(server);
rmSync(scratch, {recursive: true, force: true});
process.exit(failed === 0 ? 0 : 1);
