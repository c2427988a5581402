// Smaller behaviours of the settings, the Review Center and the line patch
// dialog in the real program, in one start: a server address holding a
// password refused at its field and on Save, in English and in German, and
// an AI endpoint holding one, with nothing of them in local storage or on
// disk; the Review Center's settings
// link opening the settings on the page last used; a line patch dialog's
// error clearing itself after about 6 s.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  clickWhenReady,
  commitFile,
  fillField,
  filesHolding,
  git,
  initRepository,
  runE2E,
  screenshotScreen,
  shownPath,
  textOf,
  waitFor,
  waitForMainWindow,
  whenStill,
} from "./support.mjs";

await runE2E("small-behaviours", async ({ sandbox, env, session }) => {
  const SECRET = "s3cret-Quarn-7d1e";
  const REFUSED = `https://robot:${SECRET}@gitea.example.org`;
  const CLEAN = "https://gitea.example.org";
  const shot = (name) => screenshotScreen(`small-behaviours-${name}`);
  const lines = (...items) => items.map((item) => `${item}\n`).join("");

  // A repository whose a.txt has a staged change in one hunk.
  const repo = initRepository(env, join(sandbox, "gaps"));
  commitFile(env, repo, "a.txt", lines("l1", "l2", "l3", "l4", "l5"), "base");
  writeFileSync(join(repo, "a.txt"), lines("l1", "L2", "l3", "l4", "l5"));
  git(env, repo, "add", "a.txt");

  const browser = await session([repo]);
  await waitForMainWindow(browser);
  await waitFor(
    "the repository",
    async () => (await shownPath(browser)) === repo,
  );

  const element = (testId) => browser.$(`[data-testid="${testId}"]`);
  const press = (testId) =>
    clickWhenReady(browser, `[data-testid="${testId}"]`);
  const type = (testId, text) =>
    fillField(browser, `[data-testid="${testId}"]`, text);
  const text = async (testId) =>
    (await textOf(browser, `[data-testid="${testId}"]`))?.replace(
      /\s+/g,
      " ",
    ) ?? null;
  const shown = (testId) =>
    browser.execute(
      (testId) => document.querySelector(`[data-testid="${testId}"]`) !== null,
      testId,
    );
  const storageHolds = (needle) =>
    browser.execute(
      (needle) =>
        Object.keys(localStorage).some(
          (key) =>
            key.includes(needle) || localStorage.getItem(key).includes(needle),
        ),
      needle,
    );
  // The Gitea address typed with a password: refused at the field.
  await press("settings-button");
  await element("settings-view").waitForDisplayed({ timeout: 10000 });
  await press("integrations-tab-gitea");
  await type("integrations-url", REFUSED);
  await waitFor("the field's refusal", () => shown("integrations-url-error"));
  assert.equal(
    await text("integrations-url-error"),
    "This address contains a password. Enter it without one: the password or token goes in the token field below.",
  );
  assert.equal(
    await element("integrations-url").getAttribute("aria-invalid"),
    "true",
  );
  await whenStill(browser);
  shot("01-address-refused");

  // Save refuses it too, and nothing of it is stored.
  await press("settings-save");
  await waitFor("the refused save", () => shown("settings-error"));
  assert.equal(
    await text("settings-error"),
    "The server address of Gitea contains a password. Remove it before saving.",
  );
  assert.ok(await shown("settings-view"), "the settings stay open");
  assert.equal(await storageHolds(SECRET), false);
  shot("02-save-refused");

  // The same in German: the dialog follows its working language at once.
  await press("settings-page-general");
  await press("settings-language-de");
  await press("settings-page-integrations");
  await press("integrations-tab-gitea");
  await waitFor("the German refusal", async () =>
    (await text("integrations-url-error"))?.startsWith(
      "Diese Adresse enthält ein Passwort.",
    ),
  );
  await press("settings-save");
  await waitFor(
    "the German refused save",
    async () =>
      (await text("settings-error")) ===
      "Die Server-Adresse von Gitea enthält ein Passwort. Entferne es vor dem Speichern.",
  );
  await whenStill(browser);
  shot("03-address-refused-de");

  // Without the password the address saves; so does the AI endpoint,
  // refused the same way. The dialog is left on its General page, back in
  // English.
  await type("integrations-url", CLEAN);
  await waitFor(
    "the refusal to go",
    async () => !(await shown("integrations-url-error")),
  );
  await press("settings-page-ai");
  await press("ai-provider-custom");
  await type("ai-customBaseUrl", `${REFUSED}/v1`);
  await waitFor("the endpoint's refusal", () =>
    shown("ai-customBaseUrl-error"),
  );
  await press("settings-save");
  // Still in German: the field says how to mend it, the alert line why the
  // save was refused.
  assert.equal(
    await text("ai-customBaseUrl-error"),
    "Diese Adresse enthält ein Passwort. Gib sie ohne Passwort ein: Der Schlüssel gehört in das Feld API-Schlüssel.",
  );
  await waitFor(
    "the save refused for the endpoint",
    async () =>
      (await text("settings-error")) ===
      "Die Endpunkt-Adresse der KI enthält ein Passwort. Entferne es vor dem Speichern.",
  );
  await whenStill(browser);
  shot("04-endpoint-refused");
  await type("ai-customBaseUrl", `${CLEAN}/v1`);
  await waitFor(
    "the endpoint's refusal to go",
    async () => !(await shown("ai-customBaseUrl-error")),
  );
  await press("settings-page-general");
  await press("settings-language-en");
  await press("settings-save");
  await waitFor(
    "the settings to close",
    async () => !(await shown("settings-view")),
  );
  const stored = await browser.execute(() =>
    JSON.parse(localStorage.getItem("pelvark.integrations.v1")),
  );
  assert.equal(stored.providers.gitea.baseUrl, CLEAN);
  assert.equal(
    await browser.execute(
      () =>
        JSON.parse(localStorage.getItem("pelvark.aiSettings.v1")).customBaseUrl,
    ),
    `${CLEAN}/v1`,
  );
  assert.equal(await storageHolds(SECRET), false);
  for (const folder of ["home", "data", "cache", "config"])
    assert.deepEqual(filesHolding(join(sandbox, folder), SECRET), []);

  // The Review Center's settings link opens the page used last.
  await press("view-review-center");
  await press("reviews-open-integrations");
  await element("settings-view").waitForDisplayed({ timeout: 10000 });
  assert.equal(
    await element("settings-page-general").getAttribute("aria-current"),
    "page",
  );
  await whenStill(browser);
  shot("05-settings-from-review-center");
  await press("settings-cancel");
  await waitFor(
    "the settings to close",
    async () => !(await shown("settings-view")),
  );

  // A line patch dialog whose unstaging fails: the index changed behind it.
  await press("view-repository");
  await waitFor(
    "the repository again",
    async () => (await shownPath(browser)) === repo,
  );
  const details =
    '[data-testid="change-row"][data-lane="staged"][data-path="a.txt"] [data-testid="row-details"]';
  await clickWhenReady(browser, details);
  await waitFor("the staged hunk", () => shown("hunk-apply"));
  writeFileSync(join(repo, "a.txt"), lines("m1", "m2", "m3", "m4", "m5"));
  git(env, repo, "add", "a.txt");
  await press("hunk-apply");
  await waitFor("the dialog's error", () => shown("patch-error"), 30000);
  const appeared = Date.now();
  assert.match(await text("patch-error"), /patch|apply/i);
  shot("06-line-patch-error");
  await waitFor(
    "the dialog's error to clear",
    async () => !(await shown("patch-error")),
    20000,
  );
  const lasted = Date.now() - appeared;
  assert.ok(lasted > 5000 && lasted < 10000, `the error stayed ${lasted} ms`);
  assert.ok(await shown("line-patch-dialog"), "the dialog stays open");
  await whenStill(browser);
  shot("07-line-patch-error-cleared");
});
