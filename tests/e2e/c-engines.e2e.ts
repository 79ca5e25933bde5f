// The engines of the C and C++ libraries (RE2, ICU, Lua, musl's POSIX regex,
// libc++'s std::regex) as a new user meets them: each finds and replaces in a
// text with "é" (two UTF-8 bytes) and an emoji (two UTF-16 units).
import { expect, test } from "@playwright/test";
import { fill } from "./editors";

const text = "café 😀 naïve é";

test.beforeEach(async ({ page }) => {
  await page.goto("/");
  await expect(page.locator("#status")).toContainText("ms");
});

const cases = [
  { engine: "RE2", pattern: "é|😀", replacement: "[\\0]", marks: ["é", "😀", "é"] },
  { engine: "ICU", pattern: "é|😀", replacement: "[$0]", marks: ["é", "😀", "é"] },
  { engine: "Lua", pattern: "(é)", replacement: "[%1]", marks: ["é", "é"] },
  { engine: "Lua", pattern: "😀", replacement: "[%0]", marks: ["😀"] },
  { engine: "POSIX", dialect: "ERE", pattern: "é|😀", replacement: "[&]", marks: ["é", "😀", "é"] },
  { engine: "POSIX", dialect: "BRE", pattern: "\\(é\\)", replacement: "[\\1]", marks: ["é", "é"] },
  { engine: "C++ std::regex", dialect: "ECMAScript", wide: true, pattern: "é|😀", replacement: "[$&]", marks: ["é", "😀", "é"] },
  { engine: "C++ std::regex", dialect: "basic", wide: true, pattern: "\\(é\\)", replacement: "[$1]", marks: ["é", "é"] },
  { engine: "C++ std::regex", dialect: "extended", pattern: "é|😀", replacement: "[$&]", marks: ["é", "😀", "é"] },
  { engine: "C++ std::regex", dialect: "awk", wide: true, pattern: "é|😀", replacement: "[$&]", marks: ["é", "😀", "é"] },
  { engine: "C++ std::regex", dialect: "grep", pattern: "é", replacement: "[$&]", marks: ["é", "é"] },
  { engine: "C++ std::regex", dialect: "egrep", wide: true, pattern: "é|😀", replacement: "[$&]", marks: ["é", "😀", "é"] },
];

for (const c of cases) {
  test(`${c.engine}${c.dialect ? ` ${c.dialect}` : ""}${c.wide ? " (w)" : ""} finds ${c.pattern} and replaces it`, async ({
    page,
  }) => {
    await page.locator("#flavor").selectOption({ label: c.engine });
    if (c.dialect) {
      await page.locator("#dialect").selectOption({ label: c.dialect });
      await expect(page.locator("#dialect option:checked")).toHaveText(c.dialect);
    }
    if (c.wide) {
      const wide = page.locator('#flags button[data-flag="w"]');
      await wide.click();
      await expect(wide).toHaveAttribute("aria-pressed", "true");
    }
    await fill(page, "text", text);
    await fill(page, "pattern", c.pattern);
    const count = c.marks.length;
    await expect(page.locator("#status")).toHaveText(new RegExp(`^${count} match(es)? · `), { timeout: 10_000 });
    await expect(page.locator("#text-editor .m")).toHaveText(c.marks);

    await page.locator("#replace-toggle").click();
    await fill(page, "replace", c.replacement);
    const replaced = c.marks.length === 1 ? text.replace("😀", "[😀]") : text.replace(
      c.marks.includes("😀") ? /é|😀/gu : /é/gu,
      (m) => `[${m}]`,
    );
    await expect(page.locator("#result-editor .cm-content")).toHaveText(replaced);
    await expect(page.locator("#result-editor .r")).toHaveText(c.marks.map((m) => `[${m}]`));
  });
}

test("the Lua title names the release that runs", async ({ page }) => {
  await expect(page.locator('#flavor option[value="lua"]')).toHaveAttribute("title", /^Lua 5\.4\.\d+’s patterns/);
});
