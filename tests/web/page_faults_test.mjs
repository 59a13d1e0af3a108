// The page's scripted runs (?script=, ?hidat=) given what no test of the game
// would give: each ends with the native program's status and its line on the
// page, and a long run lets the page answer while it plays.
// Usage: node page_faults_test.mjs KELMORAN_BINARY SOURCE_DIR SITE_DIR
import assert from "node:assert/strict";
import {closeChromium, launchChromium, runCases, serveSite} from "./browser.mjs";

const site = process.argv[4];
const server = await serveSite(site);
const browser = await launchChromium();

// The page opened on this query; the caller closes it.
async function open(query) {
  const page = await browser.newPage();
  await page.goto(server.url + "?" + new URLSearchParams(query));
  return page;
}

// A page's evaluation, or "no answer" when the page does not answer within
// this long (its tab is frozen).
function answerWithin(page, milliseconds, call) {
  return Promise.race([page.evaluate(call),
                       new Promise((resolve) => setTimeout(() => resolve("no answer"), milliseconds))]);
}

const REFUSED = [
  {name: "a script longer than the page runs",
   query: {script: "wait 1\nwait 2591999\n"},
   line: "/script.txt:2: the script runs longer than 3600 seconds"},
  {name: "a table that is not base64",
   query: {script: "wait 1\n", hidat: "%%%not base64"},
   line: "kelmoran: 'hidat' needs base64 text, not '%%%not base64'"},
  {name: "a long table that is not base64, quoted in part",
   query: {script: "wait 1\n", hidat: "*".repeat(5000)},
   line: `kelmoran: 'hidat' needs base64 text, not '${"*".repeat(40)}...'`},
];

const failed = await runCases([
  ...REFUSED.map(({name, query, line}) => [name + " is refused with its line", async () => {
    const page = await open(query);
    try {
      await page.waitForFunction(() => window.kelmoranResult !== undefined, {timeout: 20000});
      const result = await page.evaluate(() => window.kelmoranResult);
      assert.equal(result.status, 2);
      assert.equal(Buffer.from(result.output, "base64").toString(), line + "\n");
      assert.equal(await page.evaluate(() => document.getElementById("notice").textContent), line);
      assert.equal(await page.evaluate(() => document.getElementById("notice").hidden), false);
    } finally {
      await page.close();
    }
  }]),
  ["a long script leaves the page free to answer", async () => {
    const page = await open({script: "wait 3600\n"});
    try {
      await page.waitForFunction(() => typeof kelmoranPage === "object", {timeout: 20000});
      for (let i = 0; i < 3; i++) {
        assert.equal(await answerWithin(page, 5000, () => window.kelmoranResult === undefined),
                     true, "the page answers while the script runs");
      }
    } finally {
      await page.close();
    }
  }],
]);
await closeChromium(browser);
server.close();
process.exit(failed === 0 ? 0 : 1);
