// An unclosed group under the pattern: the line reads the core's
// "Unfinished" form, and its tooltip keeps the engine's own words, which is
// what these checks are about.
import { expect, type Page } from "@playwright/test";

export async function expectUnfinishedGroup(page: Page, label: string, engineMessage: string, timeout = 20_000) {
  const error = page.locator("#error");
  await expect(error).toHaveText("Unfinished: missing “)” to close this group.", { timeout });
  await expect(error).toHaveAttribute("title", `Unfinished: missing “)” to close this group.\n${label} says: ${engineMessage}`, {
    timeout,
  });
}
