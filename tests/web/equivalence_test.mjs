// The page's scripted runs (?script=, virtual time) against the native headless
// program on the same scripts: the same screen dumps and the same hi.dat, byte
// for byte. Usage: node equivalence_test.mjs KELMORAN_BINARY SOURCE_DIR SITE_DIR
import assert from "node:assert/strict";
import {spawnSync} from "node:child_process";
import {copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join, resolve} from "node:path";
import {closeChromium, comparePngs, launchChromium, runCases, serveSite} from "./browser.mjs";

const [binary, source, site] = process.argv.slice(2).map((path) => resolve(path));

function tableLine(name, level, score) {
  return name.padEnd(20) + level + " " + score + "\r\n";
}
const LOW_TABLE = Array.from({length: 10}, (_, i) => tableLine("Low" + i, "1", "0000" + (9 - i)))
                       .join("");

// The native program in a scratch directory with the shipped data files (and
// this hi.dat); with tty, its standard streams are a terminal. It must end with
// this status. Returns the files it leaves there.
function runNative(script, hiDat, tty, status) {
  const dir = mkdtempSync(join(tmpdir(), "kelmoran-native-"));
  try {
    for (const name of ["klmoran.bin", "hi.dat"]) {
      copyFileSync(join(source, "data", name), join(dir, name));
    }
    if (hiDat !== undefined) writeFileSync(join(dir, "hi.dat"), hiDat, "latin1");
    writeFileSync(join(dir, "script.txt"), script);
    const run = tty
        ? spawnSync("script", ["-qec", `'${binary}' --headless --script script.txt`, "/dev/null"],
                    {cwd: dir, stdio: ["ignore", "ignore", "inherit"]})
        : spawnSync(binary, ["--headless", "--script", "script.txt"],
                    {cwd: dir, stdio: ["ignore", "pipe", "inherit"]});
    assert.equal(run.status, status, "exit status of the native program");
    const files = {};
    for (const name of readdirSync(dir)) {
      if (name !== "script.txt") files[name] = readFileSync(join(dir, name));
    }
    return files;
  } finally {
    rmSync(dir, {recursive: true, force: true});
  }
}

// The page's run of the same; it must end with the same status.
async function runInPage(browser, server, script, hiDat, tty, status) {
  const page = await browser.newPage();
  try {
    const query = new URLSearchParams({script});
    if (hiDat !== undefined) query.set("hidat", Buffer.from(hiDat, "latin1").toString("base64"));
    if (tty) query.set("tty", "1");
    await page.goto(server.url + "?" + query);
    await page.waitForFunction(() => window.kelmoranResult !== undefined, {timeout: 20000});
    const result = await page.evaluate(() => window.kelmoranResult);
    assert.equal(result.status, status, "exit status in the page");
    const files = {};
    for (const [name, data] of Object.entries(result.files)) {
      files[name] = Buffer.from(data, "base64");
    }
    return files;
  } finally {
    await page.close();
  }
}

const CASES = [
  {name: "attract cycle from a known clock",
   script: "clock 36000\nwait 2\ndump first.bin\nwait 5\ndump second.bin\nwait 6\ndump third.bin\n"},
  {name: "a short game with a name entry",
   hiDat: LOW_TABLE,
   script: 'clock 50000\nkey " "\nkey "4"\nkey " "\nwait 1\ndump landed.bin\nkey esc\nwait 0.5\n' +
           'dump prompt.bin\ntype "Tester"\nkey enter\nwait 1\ndump table.bin\nkey esc\nwait 1\n',
   check: (files) => assert.match(files["hi.dat"].toString("latin1"), /^Tester {14}1 000\d\d\r\n/)},
  {name: "a run-time error from a broken hi.dat, with its prompt",
   hiDat: "Marta               3 01000\r\n", tty: true, status: 1,
   script: "wait 1\ndump error.bin\nkey \" \"\nwait 1\n",
   check: (files) => assert.ok(files["error.bin"].some((pixel) => pixel !== 0))},
  {name: "a screenshot of the attract display, as pixels",
   script: "clock 36000\nwait 3\nshot attract.png\ndump attract.bin\n"},
];

const server = await serveSite(site);
const browser = await launchChromium();
const failed = await runCases(CASES.map((c) => [c.name, async () => {
  const native = runNative(c.script, c.hiDat, c.tty, c.status ?? 0);
  c.check?.(native);
  const web = await runInPage(browser, server, c.script, c.hiDat, c.tty, c.status ?? 0);
  assert.deepEqual(Object.keys(web).sort(), Object.keys(native).sort());
  for (const name of Object.keys(native)) {
    if (name.endsWith(".png")) {
      assert.deepEqual(await comparePngs(browser, web[name], native[name]),
                       {width: 320, height: 200, differs: -1}, `${name} shows another picture`);
    } else {
      assert.ok(web[name].equals(native[name]), `${name} differs`);
    }
  }
}]));
await closeChromium(browser);
server.close();
process.exit(failed === 0 ? 0 : 1);
