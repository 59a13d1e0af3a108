// The page on a touch screen in headless Chromium with touch emulation: the
// picture's room beside the buttons read back from a screenshot at phone and
// tablet sizes, a game played and a name typed by touch alone.
// Usage: node touch_test.mjs KELMORAN_BINARY SOURCE_DIR SITE_DIR
import assert from "node:assert/strict";
import {closeChromium, eventually, launchChromium, LOW_TABLE, pause, runCases, serveSite,
        stopServing, waitForStart, wellDarkness} from "./browser.mjs";

const site = process.argv[4];
const server = await serveSite(site);
const browser = await launchChromium(["--force-color-profile=srgb"]);
const page = await browser.newPage();

// The phone is turned without a reload; the tablet's pixels are not whole CSS pixels.
const VIEWPORTS = [
  {name: "an upright phone", width: 390, height: 844, deviceScaleFactor: 3},
  {name: "the phone turned to lie wide", width: 844, height: 390, deviceScaleFactor: 3,
   turned: true},
  {name: "a tablet", width: 1024, height: 768, deviceScaleFactor: 1.5},
];

// The centre of an element, in CSS pixels.
async function centre(selector) {
  const box = await page.$eval(selector, (element) => {
    const rect = element.getBoundingClientRect();
    return {x: rect.x + rect.width / 2, y: rect.y + rect.height / 2};
  });
  return box;
}
const button = (key) => `.pad [data-key=${key}]`;
async function tap(key) {
  const {x, y} = await centre(button(key));
  await page.touchscreen.tap(x, y);
}
async function hold(key, milliseconds) {
  const {x, y} = await centre(button(key));
  await page.touchscreen.touchStart(x, y);
  await pause(milliseconds);
  await page.touchscreen.touchEnd();
}

// The filled cells of the well in the game's frame (11 columns, 21 rows of
// 8-pixel tiles; pixel (2, 2) of a tile is its colour, 0 for none).
async function wellCells() {
  return page.evaluate(() => {
    const frame = HEAPU8.subarray(Module._kelmoran_frame_pixels());
    const cells = [];
    for (let row = 0; row < 21; row++) {
      for (let column = 0; column < 11; column++) {
        if (frame[(8 * row + 2) * 320 + 8 * column + 2] !== 0) cells.push({row, column});
      }
    }
    return cells;
  });
}

// What the screenshot shows of the picture: the box of its lit pixels inside
// the canvas (in CSS pixels), and how many points of a grid over it differ
// from the canvas's own pixels, out of how many.
async function pictureSeen() {
  const shot = (await page.screenshot({encoding: "base64"}));
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const image = await createImageBitmap(new Blob([bytes], {type: "image/png"}));
    const drawn = new OffscreenCanvas(image.width, image.height).getContext("2d");
    drawn.drawImage(image, 0, 0);
    const shown = drawn.getImageData(0, 0, image.width, image.height);
    const canvas = document.getElementById("screen");
    const own = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
    const ratio = image.width / innerWidth;
    const rect = canvas.getBoundingClientRect();
    const at = (data, width, x, y) => 4 * (y * width + x);
    const lit = (x, y) => {
      const i = at(shown.data, shown.width, x, y);
      return shown.data[i] + shown.data[i + 1] + shown.data[i + 2] > 3;  // the bars are black
    };
    // The box of lit pixels along the picture's middle row and column.
    const x0 = Math.ceil(rect.left * ratio), x1 = Math.floor(rect.right * ratio) - 1;
    const y0 = Math.ceil(rect.top * ratio), y1 = Math.floor(rect.bottom * ratio) - 1;
    let left = x1, right = x0, top = y1, bottom = y0;
    for (let y = y0; y <= y1; y += 2) {
      for (let x = x0; x <= x1; x += 2) {
        if (!lit(x, y)) continue;
        left = Math.min(left, x);
        right = Math.max(right, x);
        top = Math.min(top, y);
        bottom = Math.max(bottom, y);
      }
    }
    // The screenshot against the canvas at a grid of points of that box,
    // but for those under the page's notice.
    const notice = document.getElementById("notice");
    const covered = notice.hidden ? null : notice.getBoundingClientRect();
    let differ = 0, points = 0;
    for (let gy = 1; gy < 24; gy++) {
      for (let gx = 1; gx < 32; gx++) {
        const x = Math.round(left + (right - left) * gx / 32);
        const y = Math.round(top + (bottom - top) * gy / 24);
        if (covered && y / ratio >= covered.top && y / ratio <= covered.bottom) continue;
        const cx = Math.min(canvas.width - 1, Math.round(x - rect.left * ratio));
        const cy = Math.min(canvas.height - 1, Math.round(y - rect.top * ratio));
        const i = at(shown.data, shown.width, x, y), j = at(own.data, own.width, cx, cy);
        points++;
        if ([0, 1, 2].some((k) => Math.abs(shown.data[i + k] - own.data[j + k]) > 12)) differ++;
      }
    }
    return {left: left / ratio, right: (right + 1) / ratio, top: top / ratio,
            bottom: (bottom + 1) / ratio, differ, points,
            backing: [canvas.width, canvas.height, Math.round(rect.width * devicePixelRatio),
                      Math.round(rect.height * devicePixelRatio)]};
  }, shot);
}

// The largest 4:3 box that the buttons and the footer leave: above them all,
// or between those left and those right of the picture's middle.
async function roomLeft() {
  return page.evaluate(() => {
    const rects = ["#pad-left", "#pad-right", "footer"]
      .map((selector) => document.querySelector(selector).getBoundingClientRect());
    const canvas = document.getElementById("screen").getBoundingClientRect();
    const middle = canvas.left + canvas.width / 2;
    const box = (width, height) => Math.max(0, Math.min(width, height * 4 / 3));
    const above = box(innerWidth, Math.min(...rects.map((r) => r.top)));
    const sides = rects.every((r) => r.right <= middle || r.left >= middle)
      ? box(Math.min(innerWidth, ...rects.filter((r) => r.left >= middle).map((r) => r.left)) -
            Math.max(0, ...rects.filter((r) => r.right <= middle).map((r) => r.right)), innerHeight)
      : 0;
    return {width: Math.max(above, sides), rects: rects.map((r) => r.toJSON())};
  });
}

const scrolled = () => page.evaluate(() => [scrollX, scrollY, document.scrollingElement.scrollTop,
                                            visualViewport.scale]);

const cases = VIEWPORTS.map((viewport) => [
  `the whole picture at 4:3 beside the buttons on ${viewport.name}`, async () => {
    const {turned, ...size} = viewport;
    await page.setViewport({...size, hasTouch: true, isMobile: true});
    if (!turned) {
      await page.goto(server.url);
      await waitForStart(page);
      // The first touch starts the sound; the Pause key (given as the page
      // gives a key, not as a key event, which would hide the buttons) holds
      // the picture still.
      await page.touchscreen.tap(viewport.width / 2, 5);
      await page.evaluate(() => onKeyDown({code: "Pause", key: "Pause", preventDefault() {}}));
      assert.ok(await eventually(() => page.evaluate(
        () => /paused/i.test(document.getElementById("notice").textContent)), 3000), "no pause");
    }
    await pause(300);
    const seen = await pictureSeen();
    const room = await roomLeft();
    const width = seen.right - seen.left, height = seen.bottom - seen.top;
    assert.deepEqual(seen.backing.slice(0, 2), seen.backing.slice(2),
                     "the canvas is not drawn at the screen's pixels");
    assert.ok(seen.left >= 0 && seen.top >= 0 && seen.right <= viewport.width &&
              seen.bottom <= viewport.height, `the picture goes off: ${JSON.stringify(seen)}`);
    assert.ok(Math.abs(width / height - 4 / 3) < 0.02, `the picture is ${width} x ${height}`);
    assert.ok(width > room.width - 4 && width <= room.width + 1,
              `the picture is ${width} wide, the room ${room.width}`);
    for (const r of room.rects) {
      assert.ok(r.right <= seen.left || r.left >= seen.right || r.bottom <= seen.top ||
                r.top >= seen.bottom, `${JSON.stringify(r)} covers the picture`);
    }
    assert.ok(seen.differ <= seen.points / 50,
              `${seen.differ} of ${seen.points} points of the picture are not the canvas's`);
    for (const key of ["left", "right", "turn", "drop", "start", "esc"]) {
      const size = await page.$eval(button(key), (b) => [b.offsetWidth, b.offsetHeight]);
      assert.ok(size[0] >= 48 && size[1] >= 48, `the ${key} button is ${size}`);
    }
    assert.deepEqual(await scrolled(), [0, 0, 0, 1]);
  }]);

cases.push(["a key hides the buttons and a touch shows them, the footer with them", async () => {
  // The buttons, the footer's words of the buttons and of the keys, and
  // whether the canvas has the screen's pixels of its new room.
  const shown = () => page.evaluate(() => {
    const canvas = document.getElementById("screen"), rect = canvas.getBoundingClientRect();
    return [document.getElementById("pad-left").offsetParent !== null,
            document.querySelector("footer .for-touch").offsetParent !== null,
            document.querySelector("footer .for-keys").offsetParent !== null,
            canvas.width === Math.round(rect.width * devicePixelRatio) &&
            canvas.height === Math.round(rect.height * devicePixelRatio)];
  });
  assert.deepEqual(await shown(), [true, true, false, true]);
  const height = await page.$eval("#screen", (canvas) => canvas.height);
  await page.keyboard.press("Shift");
  await pause(100);
  assert.deepEqual(await shown(), [false, false, true, true]);
  assert.notEqual(await page.$eval("#screen", (canvas) => canvas.height), height);
  await page.touchscreen.tap(200, 100);
  await pause(100);
  assert.deepEqual(await shown(), [true, true, false, true]);
}]);

cases.push(["a game played and a name typed by touch alone", async () => {
  await page.setViewport({...VIEWPORTS[0], hasTouch: true, isMobile: true});
  await page.goto(server.url);
  await page.evaluate((text) => kelmoranStorage.save(
    {"hi.dat": Uint8Array.from(text, (c) => c.charCodeAt(0))}), LOW_TABLE);
  await page.reload();
  await waitForStart(page);
  assert.ok(await eventually(async () => await wellDarkness(page) < 0.5, 5000), "no attract");
  await tap("start");
  assert.ok(await eventually(async () => await wellDarkness(page) > 0.8, 10000), "no game");
  // A bomb (one cell) goes down first; the test moves a piece of four.
  for (let bombs = 0; bombs < 3; bombs++) {
    if (await eventually(async () => (await wellCells()).length === 4, 1000)) break;
    await tap("drop");
  }
  assert.equal((await wellCells()).length, 4, "no piece in the well");
  const start = Math.min(...(await wellCells()).map((cell) => cell.column));
  // In a game Start pauses; the next button only ends the pause.
  const pausedNotice = () => page.evaluate(() => !document.getElementById("notice").hidden &&
    /paused/i.test(document.getElementById("notice").textContent));
  await tap("start");
  assert.ok(await eventually(pausedNotice, 3000), "Start did not pause the game");
  await tap("right");
  assert.ok(await eventually(async () => !await pausedNotice(), 3000), "the pause did not end");
  await pause(300);
  const resumed = await wellCells();
  assert.equal(Math.min(...resumed.map((cell) => cell.column)), start, "the piece moved");
  // A single step could not take the piece to the wall: the host repeats the held button.
  assert.ok(start >= 2, `the piece starts in column ${start}`);
  await hold("left", 1500);
  await tap("drop");
  assert.ok(await eventually(async () => {
    const cells = await wellCells();
    return cells.length > 0 && cells.every((cell) => cell.row >= 17);
  }, 5000), "the piece did not land");
  const landed = await wellCells();
  assert.equal(Math.min(...landed.map((cell) => cell.column)), 0,
               `the piece landed at ${JSON.stringify(landed)}`);
  assert.ok(landed.some((cell) => cell.row === 20), "not on the floor");
  const nameOffered = () => page.$eval(button("name"), (b) => b.offsetParent !== null);
  assert.equal(await nameOffered(), false, "a name is offered in the game");
  await tap("esc");
  assert.ok(await eventually(nameOffered, 3000), "no name offered at the prompt");
  const size = await page.$eval(button("name"), (b) => [b.offsetWidth, b.offsetHeight]);
  assert.ok(size[0] >= 48 && size[1] >= 48, `the name button is ${size}`);
  await tap("name");
  assert.equal(await page.evaluate(() => document.activeElement.id), "name-field");
  // The system's keyboard types without key codes, but for Backspace and Enter.
  for (const character of "Tix") await page.keyboard.sendCharacter(character);
  await page.keyboard.press("Backspace");
  await page.keyboard.sendCharacter("m");
  await page.keyboard.press("Enter");
  assert.ok(await eventually(async () => {
    const files = await page.evaluate(async () => {
      const stored = await kelmoranStorage.load();
      return String.fromCharCode(...(stored["hi.dat"] ?? []));
    });
    return files.startsWith("Tim".padEnd(20));
  }, 5000), "no name in the stored table");
  assert.equal(await nameOffered(), false, "a name is offered after the prompt");
  assert.notEqual(await page.evaluate(() => document.activeElement.id), "name-field");
  assert.equal(await page.evaluate(() => document.documentElement.dataset.input), "touch");
  assert.deepEqual(await scrolled(), [0, 0, 0, 1]);
}]);

// Headless Chromium makes no menu and no selection of a long touch, so the
// same events come from the mouse: a menu asked for, a word double-clicked.
cases.push(["a press on the picture, the buttons or the footer selects nothing, opens no menu",
  async () => {
    await page.evaluate(() => {
      window.menus = [];
      window.addEventListener("contextmenu", (event) => menus.push(event.defaultPrevented));
    });
    const selected = [];
    for (const selector of ["#screen", button("esc"), "footer .for-touch kbd:last-child"]) {
      const {x, y} = await centre(selector);
      await page.mouse.click(x, y, {button: "right"});
      await page.mouse.click(x, y, {clickCount: 2});
      selected.push(await page.evaluate(() => getSelection().toString()));
    }
    assert.deepEqual(await page.evaluate(() => menus), [true, true, true]);
    assert.deepEqual(selected, ["", "", ""]);
  }]);

const failed = await runCases(cases);
await closeChromium(browser);
await stopServing(server);
process.exit(failed === 0 ? 0 : 1);
