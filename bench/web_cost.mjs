// What the browser version costs, in headless Chromium: the bytes the page
// loads, the time from navigation to its first picture, and the CPU of the
// tab's renderer in the attract display and in a game, with the window
// program's CPU in the same states under Xvfb beside it.
// Usage: node bench/web_cost.mjs KELMORAN_BINARY SITE_DIR [SECONDS]
import {spawn, spawnSync} from "node:child_process";
import {copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync} from "node:fs";
import {tmpdir} from "node:os";
import {dirname, join, resolve} from "node:path";
import {fileURLToPath} from "node:url";
import {closeChromium, launchChromium, pause, serveSite} from "../tests/web/browser.mjs";

const [binary, site] = process.argv.slice(2, 4).map((path) => resolve(path));
const seconds = Number(process.argv[4] ?? 10);
const source = join(dirname(fileURLToPath(import.meta.url)), "..");
const TICKS_PER_SECOND = Number(spawnSync("getconf", ["CLK_TCK"]).stdout.toString());

// CPU seconds (user and system) a process has used so far.
function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").replace(/^.*\) /, "").split(" ");
  return (Number(fields[11]) + Number(fields[12])) / TICKS_PER_SECOND;
}

// CPU seconds per wall second of these processes over the measured time.
async function cpuShare(pids) {
  const before = pids.map(cpuSeconds);
  await pause(seconds * 1000);
  return pids.map((pid, i) => (cpuSeconds(pid) - before[i]) / seconds);
}

// The browser's process and its descendants, by their --type (renderer,
// gpu-process, utility, ...; the browser process itself has none).
function chromiumProcesses(browserPid) {
  const parents = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8").replace(/^.*\) /, "").split(" ");
      parents.set(Number(entry), Number(stat[1]));
    } catch {
      continue;
    }
  }
  const descends = (pid) => pid === browserPid || (pid > 1 && descends(parents.get(pid) ?? 0));
  const all = {};
  for (const pid of parents.keys()) {
    if (!descends(pid)) continue;
    let command = "";
    try {
      command = readFileSync(`/proc/${pid}/cmdline`, "utf8");
    } catch {
      continue;
    }
    const type = /--type=(\S+)/.exec(command)?.[1] ?? "browser";
    (all[type] ??= []).push(pid);
  }
  return all;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const format = (share) => share.toFixed(3);

async function measureBrowser() {
  const server = await serveSite(site);
  const browser = await launchChromium();
  const firstFrames = [];
  let firstBytes = 0, bytes = 0;
  for (let visit = 0; visit < 5; visit++) {
    const page = await browser.newPage();
    server.bytesSent = 0;
    await page.goto(server.url, {waitUntil: "load"});
    await page.waitForFunction(() => window.kelmoranFirstFrame !== undefined);
    firstFrames.push(await page.evaluate(() => window.kelmoranFirstFrame));
    // The first visit with what the service worker fetches to cache the build.
    if (visit === 0) {
      await page.waitForFunction(async () => navigator.serviceWorker.controller !== null &&
                                              (await caches.keys()).length > 0);
      firstBytes = server.bytesSent;
    }
    bytes = server.bytesSent;
    await page.close();
  }
  console.log(`first visit, the page, all it loads and the offline copy: ${firstBytes} bytes`);
  console.log(`a later visit: ${bytes} bytes`);
  console.log(`navigation to first picture: median ${median(firstFrames).toFixed(0)} ms ` +
              `of ${firstFrames.map((t) => t.toFixed(0)).join(", ")}`);

  const page = await browser.newPage();
  await page.setViewport({width: 960, height: 780});
  await page.goto(server.url);
  await page.waitForFunction(() => window.kelmoranFirstFrame !== undefined);
  await page.keyboard.press("Enter");  // with sound
  await pause(2000);
  const processes = chromiumProcesses(browser.process().pid);
  const renderers = processes.renderer ?? [];
  const others = Object.entries(processes).filter(([type]) => type !== "renderer")
                       .flatMap(([, pids]) => pids);
  for (const state of ["attract display", "a game, piece falling untouched"]) {
    if (state.startsWith("a game")) {
      await page.keyboard.press("Space");
      await pause(4000);
    }
    const shares = await cpuShare([...renderers, ...others]);
    const renderer = Math.max(...shares.slice(0, renderers.length));
    const rest = shares.slice(renderers.length).reduce((a, b) => a + b, 0);
    console.log(`browser, ${state}: renderer ${format(renderer)}, ` +
                `the browser's other processes ${format(rest)} CPU s per s`);
  }
  await closeChromium(browser);
  server.close();
}

// The window program under a private Xvfb, in the same two states.
async function measureWindow() {
  const scratch = mkdtempSync(join(tmpdir(), "kelmoran-bench-"));
  for (const name of ["klmoran.bin", "hi.dat"]) {
    copyFileSync(join(source, "data", name), join(scratch, name));
  }
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten",
                              "tcp"], {stdio: ["ignore", "ignore", "ignore", "pipe"]});
  const display = await new Promise((done) => xvfb.stdio[3].once("data", (d) => done(`:${d}`.trim())));
  const env = {...process.env, DISPLAY: display, SDL_AUDIODRIVER: "dummy"};
  const game = spawn(binary, [], {cwd: scratch, env, stdio: "ignore"});
  await pause(3000);
  for (const state of ["attract display", "a game, piece falling untouched"]) {
    if (state.startsWith("a game")) {
      spawnSync("xdotool", ["search", "--sync", "--name", "^Kelmoran$", "windowfocus", "--sync",
                            "key", "space"], {env});
      await pause(4000);
    }
    const [share] = await cpuShare([game.pid]);
    console.log(`window, ${state}: ${format(share)} CPU s per s`);
  }
  game.kill();
  xvfb.kill();
  rmSync(scratch, {recursive: true, force: true});
}

await measureBrowser();
await measureWindow();
