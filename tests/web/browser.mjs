// Shared by the browser tests: the site on a loopback port of our own, and
// Debian's Chromium, headless, on a fresh profile, driven through puppeteer-core.
import {createHash} from "node:crypto";
import {createServer} from "node:http";
import {mkdtempSync, readFileSync, rmSync} from "node:fs";
import {tmpdir} from "node:os";
import {extname, join, normalize} from "node:path";
import puppeteer from "puppeteer-core";

const TYPES = {".html": "text/html", ".js": "text/javascript", ".css": "text/css",
               ".wasm": "application/wasm", ".svg": "image/svg+xml", ".png": "image/png",
               ".webmanifest": "application/manifest+json"};
const CHROMIUM = "/usr/lib/chromium/chromium";
const FOR_A_YEAR = "public, max-age=31536000, immutable";

// Serves the site's files on 127.0.0.1 at a free port (or the port given),
// under the path `under`, as scripts/serve_site.py does: a file asked for
// with its build's version cached for a year, everything else revalidated
// (by its ETag, a hash of its bytes). Counts the bytes sent and notes each
// path asked for with its query. The site served can be changed (server.site).
export async function serveSite(site, {under = "/", port = 0} = {}) {
  const server = createServer((request, response) => {
    const url = new URL(request.url, "http://x");
    server.requests.push(url.pathname + url.search);
    const path = normalize(decodeURIComponent(url.pathname));
    if (!path.startsWith(under)) {
      response.writeHead(404).end();
      return;
    }
    const inside = path.slice(under.length);
    const file = join(server.site, inside === "" ? "index.html" : inside);
    let body;
    try {
      body = readFileSync(file);
    } catch {
      response.writeHead(404).end();
      return;
    }
    const tag = `"${createHash("sha256").update(body).digest("hex").slice(0, 32)}"`;
    const headers = {"Content-Type": TYPES[extname(file)] ?? "application/octet-stream",
                     "Cache-Control": url.searchParams.has("v") ? FOR_A_YEAR : "no-cache",
                     "ETag": tag};
    if (request.headers["if-none-match"] === tag) {
      response.writeHead(304, headers).end();
      return;
    }
    server.bytesSent += body.length;
    response.writeHead(200, headers);
    response.end(body);
  });
  server.bytesSent = 0;
  server.requests = [];
  server.site = site;
  await new Promise((resolve) => server.listen(port, "127.0.0.1", resolve));
  server.url = `http://127.0.0.1:${server.address().port}${under}`;
  return server;
}

// The server gone, with every connection it held.
export async function stopServing(server) {
  server.closeAllConnections();
  await new Promise((resolve) => server.close(resolve));
}

// The benchmarks may leave out --headless (with the X display of env) or
// --disable-gpu, to measure the browser as a player runs it.
export async function launchChromium(extraArgs = [], {headless = true, disableGpu = true,
                                                       env = process.env} = {}) {
  const profile = mkdtempSync(join(tmpdir(), "kelmoran-chromium-"));
  const args = [...(headless ? ["--headless"] : []), ...(disableGpu ? ["--disable-gpu"] : []),
                "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                `--user-data-dir=${profile}`, "--remote-debugging-pipe", ...extraArgs];
  // The sandbox needs user namespaces that root does not get.
  if (process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({executablePath: CHROMIUM, ignoreDefaultArgs: true,
                                          pipe: true, args, env});
  // Chromium may close its end of the pipe before puppeteer's last write at
  // close; that write's EPIPE is no fault of the page, and unhandled it would
  // end the test process.
  for (const stream of browser.process()?.stdio ?? []) stream?.on?.("error", () => {});
  browser.profile = profile;
  return browser;
}

export async function closeChromium(browser) {
  await browser.close();
  rmSync(browser.profile, {recursive: true, force: true});
}

// Runs the cases in order; reports each and returns the number that failed.
export async function runCases(cases) {
  let failed = 0;
  for (const [name, run] of cases) {
    const started = Date.now();
    try {
      await run();
      console.log(`ok   ${name} (${Date.now() - started} ms)`);
    } catch (error) {
      failed++;
      console.log(`FAIL ${name}: ${error.stack ?? error}`);
    }
  }
  return failed;
}

export const pause = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

// Waits until the test holds, for at most the given time; false if it never did.
export async function eventually(test, milliseconds) {
  for (const end = Date.now() + milliseconds; Date.now() < end; await pause(100)) {
    if (await test()) return true;
  }
  return false;
}

// The share of black pixels in the well (frame x 0 ... 87, y 0 ... 167), read
// from the canvas where the 4:3 picture lies.
export async function wellDarkness(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const scale = Math.min(canvas.width / 4, canvas.height / 3);
    const width = 4 * scale, height = 3 * scale;
    const left = (canvas.width - width) / 2, top = (canvas.height - height) / 2;
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let dark = 0, all = 0;
    for (let y = 4; y < 164; y += 4) {
      for (let x = 4; x < 84; x += 4) {
        const px = Math.floor(left + (x + 0.5) * width / 320);
        const py = Math.floor(top + (y + 0.5) * height / 200);
        const at = 4 * (py * canvas.width + px);
        if (data[at] + data[at + 1] + data[at + 2] < 24) dark++;
        all++;
      }
    }
    return dark / all;
  });
}

// Ten low scores, so that any game's score enters the table.
export const LOW_TABLE = Array.from({length: 10}, (_, i) => `Low${i}`.padEnd(20) +
                                                             `1 0000${9 - i}\r\n`).join("");

// Until the program has started and asks for a key for its sound.
export async function waitForStart(page) {
  await page.waitForFunction(
    () => started && /press a key/i.test(document.getElementById("notice").textContent),
    {timeout: 20000});
}

// A fresh visit with this table stored: the page started, a game played with
// one drop, ended, and at the name prompt.
export async function playToNamePrompt(page, url, table) {
  await page.goto(url);
  await page.evaluate((text) => kelmoranStorage.save(
    {"hi.dat": Uint8Array.from(text, (c) => c.charCodeAt(0))}), table);
  await page.reload();
  await waitForStart(page);
  await playOneDrop(page);
}

// From the attract display: a game played with one drop, ended, and at the
// name prompt.
export async function playOneDrop(page) {
  if (!await eventually(async () => await wellDarkness(page) < 0.5, 5000)) throw new Error("no attract");
  await page.keyboard.press("Space");
  if (!await eventually(async () => await wellDarkness(page) > 0.8, 10000)) throw new Error("no game");
  await page.keyboard.press("Space");
  await pause(1000);
  await page.keyboard.press("Escape");
  // The page starts with the comforts on: what is typed before the name prompt
  // waits is dropped, so wait for it (the touch buttons offer "name" then).
  if (!await eventually(() => page.evaluate(
    () => document.querySelector('button[data-key="name"]')?.hidden === false), 10000)) {
    throw new Error("no name prompt");
  }
}

// Two PNG files decoded by the browser itself (the page's PNGs are compressed
// otherwise than libpng's, so the pictures are compared instead): the first
// one's size, and the index of the first value that differs (-1: none).
export async function comparePngs(browser, first, second) {
  const page = await browser.newPage();
  try {
    return await page.evaluate(async (files) => {
      const decoded = [];
      for (const base64 of files) {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const image = await createImageBitmap(new Blob([bytes], {type: "image/png"}));
        const canvas = new OffscreenCanvas(image.width, image.height);
        const context = canvas.getContext("2d");
        context.drawImage(image, 0, 0);
        decoded.push(context.getImageData(0, 0, image.width, image.height));
      }
      const [a, b] = decoded;
      let differs = a.data.length === b.data.length ? -1 : 0;
      for (let i = 0; differs < 0 && i < a.data.length; i++) if (a.data[i] !== b.data[i]) differs = i;
      return {width: a.width, height: a.height, differs};
    }, [first.toString("base64"), second.toString("base64")]);
  } finally {
    await page.close();
  }
}
