// Reads the reports of the three suites and prints the one line CI looks for:
// "N passed, N failed". A suite that left no report counts as one failure.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

const dir = process.argv[2];
let passed = 0;
let failed = 0;
const missing = [];

function read(name) {
  const path = join(dir, name);
  if (!existsSync(path)) {
    missing.push(name);
    failed += 1;
    return null;
  }
  return readFileSync(path, "utf8");
}

const ctest = read("ctest.xml");
if (ctest !== null) {
  for (const match of ctest.matchAll(/<testcase\b[^>]*\bstatus="(\w+)"/g)) {
    if (match[1] === "run") passed += 1;
    else if (match[1] !== "notrun" && match[1] !== "disabled") failed += 1;
  }
}

const vitest = read("vitest.json");
if (vitest !== null) {
  const report = JSON.parse(vitest);
  passed += report.numPassedTests;
  failed += report.numFailedTests;
  // A test file that fails to load has no tests but still failed.
  for (const file of report.testResults) {
    if (file.status === "failed" && file.assertionResults.length === 0) failed += 1;
  }
}

const playwright = read("playwright.json");
if (playwright !== null) {
  const report = JSON.parse(playwright);
  passed += report.stats.expected + report.stats.flaky;
  failed += report.stats.unexpected;
  failed += report.errors?.length ?? 0;
}

if (missing.length > 0) console.log(`no report from: ${missing.join(", ")}`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed > 0 ? 1 : 0);
