// The host's messages over the page's picture, drawn into the canvas as the
// frame is presented: a sound key's notice at the picture's top left, white
// text in a black box, gone with its time; the game-over card in the middle
// when a game ends.
// Usage: node messages_test.mjs KELMORAN_BINARY SOURCE_DIR SITE_DIR
import assert from "node:assert/strict";
import {closeChromium, eventually, launchChromium, pause, runCases, serveSite, waitForStart,
  wellDarkness} from "./browser.mjs";

const site = process.argv[4];
const server = await serveSite(site);
const browser = await launchChromium();
const page = await browser.newPage();
await page.setViewport({width: 800, height: 640});

// The pixels of a box of the picture (in frame pixels: x, y, width, height),
// read from the canvas where the 4:3 picture lies: how many are pure black,
// pure white, and anything else.
async function box(x, y, width, height) {
  return page.evaluate((x, y, width, height) => {
    const canvas = document.getElementById("screen");
    const w = Math.min(canvas.width, canvas.height * 4 / 3), h = w * 3 / 4;
    const left = (canvas.width - w) / 2, top = (canvas.height - h) / 2;
    const x0 = Math.ceil(left + x * w / 320), y0 = Math.ceil(top + y * h / 200);
    const x1 = Math.floor(left + (x + width) * w / 320), y1 = Math.floor(top + (y + height) * h / 200);
    const data = canvas.getContext("2d").getImageData(x0, y0, x1 - x0, y1 - y0).data;
    const found = {black: 0, white: 0, other: 0};
    for (let i = 0; i < data.length; i += 4) {
      const sum = data[i] + data[i + 1] + data[i + 2];
      if (sum === 0) found.black++;
      else if (sum === 765) found.white++;
      else found.other++;
    }
    return found;
  }, x, y, width, height);
}

// The notice "sound off": 9 characters of 8 frame pixels, two round them,
// three in from the corner (frame pixels; the rows are 1.2 times as high, so
// the box spans a little less of the frame's height).
const NOTICE = [3.5, 3, 9 * 8 + 3, 8];
// From the attract display: a game with one drop, ended by Escape; the table
// shipped with the page keeps its score out.
async function endAGame() {
  assert.ok(await eventually(async () => await wellDarkness(page) < 0.5, 5000), "no attract");
  await page.keyboard.press("Space");
  assert.ok(await eventually(async () => await wellDarkness(page) > 0.8, 10000), "no game");
  await page.keyboard.press("Space");
  await pause(1000);
  await page.keyboard.press("Escape");
  await pause(800);
}

const onlyText = (found) => found.other === 0 && found.white > 0.05 * (found.black + found.white);

const failed = await runCases([
  ["Alt+M's notice is drawn over the picture and goes with its time", async () => {
    await page.goto(server.url);
    await waitForStart(page);
    await pause(500);
    assert.ok(!onlyText(await box(...NOTICE)), "a notice before any key");
    await page.keyboard.down("AltLeft");
    await page.keyboard.press("KeyM");
    await page.keyboard.up("AltLeft");
    assert.ok(await eventually(async () => onlyText(await box(...NOTICE)), 2000),
              `no notice: ${JSON.stringify(await box(...NOTICE))}`);
    assert.ok(await eventually(async () => !onlyText(await box(...NOTICE)), 5000),
              "the notice stayed");
  }],
  ["a game's end shows the game-over card in the middle, and ?classic none", async () => {
    await endAGame();
    const middle = await box(130, 90, 60, 16);
    assert.ok(middle.white > 0 && middle.black > middle.white,
              `no card: ${JSON.stringify(middle)}`);
    await page.goto(server.url + "?classic");
    await waitForStart(page);
    await endAGame();
    const classic = await box(130, 90, 60, 16);
    assert.ok(classic.white < middle.white / 4, `a card in the exact game: ${JSON.stringify(classic)}`);
  }],
]);

await closeChromium(browser);
server.close();
process.exit(failed === 0 ? 0 : 1);
