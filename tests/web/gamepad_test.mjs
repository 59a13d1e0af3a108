// A game in the page played with a pad alone: a stand-in for the Gamepad API
// (headless Chromium has no pads) of the standard mapping, read by the page
// at its frames and turned into the game's keys by the program's own table.
// Start starts a game and pauses it, the d-pad, the stick and A and B play,
// Back ends the game, the picker enters a name, and the recording the page
// keeps of the game replays headless in the native program to the same end.
// The arrow keys move and drop the piece in the page as in the window.
// Usage: node gamepad_test.mjs KELMORAN_BINARY SOURCE_DIR SITE_DIR
import assert from "node:assert/strict";
import {spawnSync} from "node:child_process";
import {copyFileSync, mkdtempSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join, resolve} from "node:path";
import {closeChromium, eventually, launchChromium, LOW_TABLE, pause, runCases, serveSite,
  waitForStart, wellDarkness} from "./browser.mjs";

const [binary, source, site] = process.argv.slice(2);
const scratch = mkdtempSync(join(tmpdir(), "kelmoran-gamepad-"));
const [A, B, BACK, START, UP, RIGHT, LEFT] = [0, 1, 8, 9, 12, 15, 14];

const server = await serveSite(site);
const browser = await launchChromium();
const page = await browser.newPage();
await page.evaluateOnNewDocument(() => {
  window.testPad = {id: "test pad", index: 0, connected: true, mapping: "standard",
                    axes: [0, 0, 0, 0],
                    buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
  navigator.getGamepads = () => [window.testPad];
});

const press = async (button) => {
  await page.evaluate((b) => { testPad.buttons[b] = {pressed: true, value: 1}; }, button);
  await pause(100);
  await page.evaluate((b) => { testPad.buttons[b] = {pressed: false, value: 0}; }, button);
  await pause(150);
};
const noticeSays = () => page.$eval("#notice", (n) => n.hidden ? "" : n.textContent);
// The page's listeners for a pad's arrival, as the browser has them: while
// there is one, the browser polls the pads.
const padListeners = async () => {
  const cdp = await page.target().createCDPSession();
  try {
    const {result} = await cdp.send("Runtime.evaluate", {expression: "window"});
    const {listeners} = await cdp.send("DOMDebugger.getEventListeners",
                                       {objectId: result.objectId});
    return listeners.filter((listener) => listener.type === "gamepadconnected").length;
  } finally {
    await cdp.detach();
  }
};

// The well's eleven columns as a string of 0 and 1, whether a cell in it is
// lit, and whether the well's bottom row has one; read from the canvas where
// the 4:3 picture lies (the well: frame x 0 ... 87, y 0 ... 167, cells of 8).
const well = () => page.evaluate(() => {
  const canvas = document.getElementById("screen");
  const scale = Math.min(canvas.width / 4, canvas.height / 3);
  const left = (canvas.width - 4 * scale) / 2, top = (canvas.height - 3 * scale) / 2;
  const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
  const lit = (x, y) => {
    const at = 4 * (Math.floor(top + (y + 0.5) * 3 * scale / 200) * canvas.width +
                    Math.floor(left + (x + 0.5) * 4 * scale / 320));
    return data[at] + data[at + 1] + data[at + 2] > 60;
  };
  let columns = "";
  for (let column = 0; column < 11; column++) {
    let any = false;
    for (let y = 2; y < 168; y += 4) any ||= lit(column * 8 + 4, y);
    columns += any ? "1" : "0";
  }
  let bottom = false;
  for (let x = 2; x < 88; x += 4) bottom ||= lit(x, 164);
  return {columns, bottom};
});
const leftmost = (columns) => columns.indexOf("1");

const failed = await runCases([
  ["a pad starts, plays, pauses and ends a game, and enters a name", async () => {
    await page.goto(server.url);
    await page.evaluate((text) => kelmoranStorage.save(
      {"hi.dat": Uint8Array.from(text, (c) => c.charCodeAt(0))}), LOW_TABLE);
    await page.reload();
    await waitForStart(page);
    await page.evaluate(() => window.dispatchEvent(new Event("gamepadconnected")));
    assert.ok(await eventually(async () => await wellDarkness(page) < 0.5, 5000), "no attract");
    await press(START);
    assert.ok(await eventually(async () => await wellDarkness(page) > 0.8, 10000),
              "Start did not start a game");
    for (const button of [LEFT, LEFT, A, RIGHT]) await press(button);
    await page.evaluate(() => { testPad.axes[0] = -1; });
    await pause(150);
    await page.evaluate(() => { testPad.axes[0] = 0; });
    await press(B);
    await press(START);
    assert.ok(await eventually(async () => /^Paused/.test(await noticeSays()), 3000),
              `Start did not pause: "${await noticeSays()}"`);
    await press(A);
    assert.ok(await eventually(async () => !/^Paused/.test(await noticeSays()), 3000),
              "A did not end the pause");
    await press(B);
    // Back ends the game; the name entry waits after the table's rewrite.
    await press(BACK);
    await pause(1500);
    for (const button of [UP, UP, RIGHT, UP, START]) await press(button);
    const first = () => page.evaluate(async () => {
      const table = (await kelmoranStorage.load())["hi.dat"];
      return table ? String.fromCharCode(...table).split("\r\n")[0] : "";
    });
    assert.ok(await eventually(async () => (await first()).startsWith("BA "), 5000),
              `the table's first line: "${await first()}"`);

    // The recording holds the game's keys: the native program replays it
    // headless and checks every screen on the way.
    await page.waitForSelector('#games a[download="hi.dat.1.kmr"]', {timeout: 10000});
    const recording = await page.evaluate(() => [...FS.readFile("/play/hi.dat.1.kmr")]);
    writeFileSync(join(scratch, "game.kmr"), Buffer.from(recording));
    copyFileSync(join(source, "data/klmoran.bin"), join(scratch, "klmoran.bin"));
    const replay = spawnSync(resolve(binary), ["--replay", "game.kmr", "--headless"],
                             {cwd: scratch});
    assert.equal(replay.status, 0, `the replay: ${replay.stdout}${replay.stderr}`);
  }],
  ["the arrow keys move and drop the piece", async () => {
    await page.reload();
    await waitForStart(page);
    assert.ok(await eventually(async () => await wellDarkness(page) < 0.5, 5000), "no attract");
    assert.equal(await padListeners(), 1, "the attract display listens for a pad");
    await page.keyboard.press("Space");
    // The first piece shows once it falls a row in the empty well.
    let columns = "";
    assert.ok(await eventually(async () => {
      ({columns} = await well());
      return /^0+1+0*$|^0*1+0+$/.test(columns) && columns.includes("0");
    }, 10000), `no piece in the well: ${columns}`);
    const at = leftmost(columns);
    for (const [key, expected] of [["ArrowRight", at + 1], ["ArrowLeft", at]]) {
      await page.keyboard.press(key);
      assert.ok(await eventually(async () => leftmost((await well()).columns) === expected, 2000),
                `${key}: the piece's first column is ${leftmost((await well()).columns)}, not ` +
                `${expected}`);
    }
    await page.keyboard.press("ArrowDown");
    assert.ok(await eventually(async () => (await well()).bottom, 1000), "ArrowDown did not drop");
  }],
  ["a game played with keys listens for no pad but while paused", async () => {
    assert.equal(await padListeners(), 0, "a game with keys listens for pads");
    await page.keyboard.press("Pause");
    assert.ok(await eventually(async () => /^Paused/.test(await noticeSays()), 3000),
              `Pause did not pause: "${await noticeSays()}"`);
    assert.ok(await eventually(async () => await padListeners() === 1, 2000),
              "a pause listens for no pad");
    // A pad that comes in the pause ends it and plays on, listened for.
    await page.evaluate(() => window.dispatchEvent(new Event("gamepadconnected")));
    await press(A);
    assert.ok(await eventually(async () => !/^Paused/.test(await noticeSays()), 3000),
              "the pad's A did not end the pause");
    assert.equal(await padListeners(), 1, "a game with a pad stops listening for pads");
  }],
]);

await closeChromium(browser);
server.close();
rmSync(scratch, {recursive: true, force: true});
process.exit(failed === 0 ? 0 : 1);
