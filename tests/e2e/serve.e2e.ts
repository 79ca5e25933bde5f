// quilvex-serve's bridge answers only the page opened from the address it printed.
import { expect, test } from "@playwright/test";
import { testToken } from "./token";

test.use({ extraHTTPHeaders: {} });

test("the printed address trades its token for a cookie and a clean address", async ({ page, baseURL }) => {
  await page.goto(`/?token=${testToken}`);
  expect(page.url()).toBe(baseURL);
  const cookies = await page.context().cookies();
  expect(cookies).toEqual([
    expect.objectContaining({ name: "quilvex-token", value: testToken, httpOnly: true, sameSite: "Strict" }),
  ]);
  const answer = await page.evaluate(async () => {
    const response = await fetch("/ipc/update_kind", { method: "POST", body: "{}" });
    return [response.status, await response.text()];
  });
  expect(answer).toEqual([200, '"notify"']);
});

test("the bridge refuses a request without the cookie, or from another origin", async ({ request, baseURL }) => {
  const noCookie = await request.post("/ipc/update_kind", { data: "{}" });
  expect(noCookie.status()).toBe(403);

  const foreign = await request.post("/ipc/update_kind", {
    data: "{}",
    headers: { Cookie: `quilvex-token=${testToken}`, Origin: "http://evil.example" },
  });
  expect(foreign.status()).toBe(403);

  const wrongToken = await request.get(`${baseURL}?token=${"0".repeat(64)}`, { maxRedirects: 0 });
  expect(wrongToken.status()).toBe(403);

  const events = await request.get("/events", { headers: { Cookie: "quilvex-token=nope" } });
  expect(events.status()).toBe(403);
});

test("desktop facilities say they need the desktop app", async ({ request }) => {
  for (const command of ["show_in_finder", "dialog_open", "set_menu"]) {
    const answer = await request.post(`/ipc/${command}`, {
      data: JSON.stringify({ path: "/tmp" }),
      headers: { Cookie: `quilvex-token=${testToken}` },
    });
    expect(answer.status(), command).toBe(400);
    expect(await answer.text(), command).toBe("This needs the Quilvex desktop app.");
  }
});

test("files outside the application data folder are refused", async ({ request }) => {
  const answer = await request.post("/ipc/fs_read_text_file", {
    data: JSON.stringify({ path: "/etc/passwd" }),
    headers: { Cookie: `quilvex-token=${testToken}` },
  });
  expect(answer.status()).toBe(400);
  expect(await answer.text()).not.toContain("root:");
});
