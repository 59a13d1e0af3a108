// The page as an installed app, served from a sub-path of a static host: the
// browser finds it installable with the desktop's icons, a visit leaves it
// playable (and its table files checked) with the server gone, and the next
// build replaces it whole.
// Usage: node app_test.mjs KELMORAN_BINARY SOURCE_DIR SITE_DIR
import assert from "node:assert/strict";
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {dirname, join} from "node:path";
import {closeChromium, eventually, launchChromium, runCases, serveSite, stopServing,
  wellDarkness} from "./browser.mjs";

const [binary, , site] = process.argv.slice(2);
const UNDER = "/games/kelmoran/";
const scratch = mkdtempSync(join(tmpdir(), "kelmoran-app-"));

// A copy of the site as another build of it would be: another version,
// another page.
function nextBuild(from, to) {
  const version = readFileSync(join(from, "index.html"), "latin1")
    .match(/data-version="([0-9a-f]{16})"/)[1];
  const next = [...version].reverse().join("");
  cpSync(from, to, {recursive: true});
  for (const name of ["index.html", "service-worker.js"]) {
    const text = readFileSync(join(from, name), "latin1").replaceAll(version, next);
    writeFileSync(join(to, name), text.replace("<title>Kelmoran</title>",
                                               "<title>Kelmoran, next</title>"), "latin1");
  }
  return {version, next};
}

const first = join(scratch, "first"), second = join(scratch, "second");
cpSync(site, first, {recursive: true});
const {version, next} = nextBuild(first, second);

let server = await serveSite(first, {under: UNDER});
const port = server.address().port;
const browser = await launchChromium();
const page = await browser.newPage();

// The page of this visit: its version, its caches, the script and program it ran.
function visit() {
  return page.evaluate(async () => ({
    version: document.documentElement.dataset.version,
    caches: (await caches.keys()).filter((name) => name.startsWith("kelmoran-")).sort(),
    loaded: performance.getEntriesByType("resource").map((entry) => new URL(entry.name))
      .filter((url) => /kelmoran\.(js|wasm)$/.test(url.pathname))
      .map((url) => url.pathname.replace(/.*\//, "") + url.search).sort(),
  }));
}

// Loads the page, and waits until it shows the attract display and a Space
// starts a game.
async function reloadAndPlay() {
  await page.reload();
  await page.waitForFunction(() => /press a key/i.test(document.getElementById("notice").textContent),
                             {timeout: 20000});
  assert.ok(await eventually(async () => await wellDarkness(page) < 0.5, 8000), "no attract");
  await page.keyboard.press("Space");
  assert.ok(await eventually(async () => await wellDarkness(page) > 0.8, 10000), "no game");
}

// Until the service worker of this version has cached its build and taken the page.
async function cachedAs(expected) {
  assert.ok(await eventually(async () => {
    const now = await visit();
    return now.caches.join() === `kelmoran-${expected}` &&
           await page.evaluate(() => navigator.serviceWorker.controller !== null);
  }, 20000), `the build ${expected} was not cached alone: ${JSON.stringify(await visit())}`);
}

async function serve(files) {
  server = await serveSite(files, {under: UNDER, port});
}

const failed = await runCases([
  ["the browser finds the page installable, with the desktop's icons", async () => {
    await page.goto(server.url);
    const session = await page.createCDPSession();
    const {errors, url} = await session.send("Page.getAppManifest");
    assert.equal(url, `${server.url}manifest.webmanifest`);
    assert.deepEqual(errors, []);
    const {installabilityErrors} = await session.send("Page.getInstallabilityErrors");
    await session.detach();
    assert.deepEqual(installabilityErrors, []);
    const manifest = JSON.parse(readFileSync(join(site, "manifest.webmanifest"), "utf8"));
    assert.ok(["standalone", "fullscreen"].includes(manifest.display));
    assert.equal(manifest.orientation, "any");
    for (const icon of manifest.icons) {
      assert.ok(!icon.src.includes("/"), `${icon.src} is not beside the page`);
      assert.deepEqual(readFileSync(join(site, icon.src)),
                       readFileSync(join(dirname(binary), "desktop", icon.src)), icon.src);
    }
  }],
  ["after one visit the page starts and plays with the server gone", async () => {
    await cachedAs(version);
    await stopServing(server);
    await reloadAndPlay();
    const now = await visit();
    assert.equal(now.version, version);
    assert.deepEqual(now.loaded, [`kelmoran.js?v=${version}`, `kelmoran.wasm?v=${version}`]);
    // A table loaded from a file is still checked by the program, in a page of its own.
    const table = join(scratch, "short.dat");
    writeFileSync(table, "Only one line\r\n");
    await (await page.$("#load-scores-file")).uploadFile(table);
    assert.ok(await eventually(() => page.$eval("#notice", (notice) =>
      /^short\.dat: Input past end of file in module KELMORAN/.test(notice.textContent)), 20000),
              await page.$eval("#notice", (notice) => notice.textContent));
  }],
  ["the next build is played at the next visit, whole, and then offline", async () => {
    await serve(second);
    await reloadAndPlay();
    let now = await visit();
    assert.equal(now.version, next);
    assert.equal(await page.title(), "Kelmoran, next");
    assert.deepEqual(now.loaded, [`kelmoran.js?v=${next}`, `kelmoran.wasm?v=${next}`]);
    await cachedAs(next);
    await stopServing(server);
    await reloadAndPlay();
    now = await visit();
    assert.equal(now.version, next);
    assert.deepEqual(now.loaded, [`kelmoran.js?v=${next}`, `kelmoran.wasm?v=${next}`]);
  }],
  ["a host that serves a page of another build leaves the cached build in use", async () => {
    // The first build's service worker beside the second build's page.
    const mixed = join(scratch, "mixed");
    cpSync(second, mixed, {recursive: true});
    cpSync(join(first, "service-worker.js"), join(mixed, "service-worker.js"));
    await serve(mixed);
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.version !== undefined);
    // The update tried, to its end.
    await page.evaluate(async () => {
      const found = await navigator.serviceWorker.getRegistration();
      await found.update().catch(() => {});
      while (found.installing !== null) await new Promise((resolve) => setTimeout(resolve, 100));
    });
    await cachedAs(next);
    await stopServing(server);
    await reloadAndPlay();
    assert.equal((await visit()).version, next);
  }],
]);
await closeChromium(browser);
if (server.listening) await stopServing(server);
rmSync(scratch, {recursive: true, force: true});
process.exit(failed === 0 ? 0 : 1);
