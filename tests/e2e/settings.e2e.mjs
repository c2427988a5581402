// Settings and consent in the real program: the analytics notice on a first
// start and its answer kept across a restart; the settings dialog's Cancel
// and Save of theme and language; an OpenAI key saved into a real keyring
// (a private gnome-keyring on this run's session bus) and nowhere else, then
// removed again; a double press of Save saving once.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { join } from "node:path";
import {
  clickWhenReady,
  doubleClickWhenReady,
  fillField,
  filesHolding,
  invoke,
  runE2E,
  screenshotScreen,
  sleep,
  textOf,
  waitFor,
  waitForMainWindow,
  whenStill,
} from "./support.mjs";

await runE2E("settings", async ({ sandbox, env, atEnd, output, session }) => {
  const children = [];
  atEnd(() => {
    for (const child of children) child.kill("SIGTERM");
  });
  const SECRET = "sk-e2e-Quarn-9f3b7c1d2e4a6b8c";

  // Every item the keyring is asked to create, as the bus carries it.
  const monitor = spawn(
    "dbus-monitor",
    [
      "--session",
      "interface='org.freedesktop.Secret.Collection',member='CreateItem'",
    ],
    { env, stdio: ["ignore", "pipe", "ignore"] },
  );
  children.push(monitor);
  let monitored = "";
  monitor.stdout.on("data", (chunk) => (monitored += chunk));
  const createdItems = () => monitored.split("member=CreateItem").length - 1;
  await sleep(500);

  const exists = (browser, selector) =>
    browser.execute(
      (selector) => document.querySelector(selector) !== null,
      selector,
    );
  const attribute = (browser, name) =>
    browser.execute((name) => document.documentElement.getAttribute(name), name);
  const stored = (browser, key) =>
    browser.execute((key) => localStorage.getItem(key), key);
  const click = (browser, testId) =>
    clickWhenReady(browser, `[data-testid="${testId}"]`);
  const gone = (browser, testId, what) =>
    waitFor(
      what,
      async () => !(await exists(browser, `[data-testid="${testId}"]`)),
    );

  async function openSettings(browser, page) {
    await click(browser, "settings-button");
    await browser
      .$('[data-testid="settings-view"]')
      .waitForDisplayed({ timeout: 10000 });
    await click(browser, `settings-page-${page}`);
  }

  let browser;
  // A first start: the notice, its box unticked; Continue declines.
  browser = await session([]);
  await waitForMainWindow(browser, { keepNotice: true });
  await browser
    .$('[data-testid="analytics-notice"]')
    .waitForDisplayed({ timeout: 10000 });
  assert.equal(
    await textOf(browser, '[data-testid="analytics-notice"] h2'),
    "Anonymous usage analytics",
  );
  assert.equal(
    await browser.$('[data-testid="analytics-notice-allow"]').isSelected(),
    false,
  );
  screenshotScreen("50-analytics-notice");
  // Escape does not close it.
  await browser.keys("Escape");
  assert.equal(await exists(browser, '[data-testid="analytics-notice"]'), true);
  await click(browser, "analytics-notice-continue");
  await gone(browser, "analytics-notice", "the notice to close");
  assert.deepEqual(
    JSON.parse(await stored(browser, "pelvark.analyticsSettings.v1")),
    {
      enabled: false,
      noticeSeen: true,
    },
  );
  await browser.deleteSession();

  // A restart shows no notice.
  browser = await session([]);
  await waitForMainWindow(browser, { keepNotice: true });
  await sleep(1000);
  assert.equal(
    await exists(browser, '[data-testid="analytics-notice"]'),
    false,
  );
  const themeBefore = await attribute(browser, "data-theme");
  assert.equal(await attribute(browser, "lang"), "en");

  // Dark and German, then Cancel: nothing changes.
  await openSettings(browser, "general");
  screenshotScreen("51-settings-general-english");
  await click(browser, "settings-theme-dark");
  await click(browser, "settings-language-de");
  await waitFor(
    "the dialog in German",
    async () =>
      (await textOf(browser, '[data-testid="settings-view"] h2')) ===
      "Einstellungen",
  );
  assert.equal(await attribute(browser, "lang"), "en");
  assert.equal(await attribute(browser, "data-theme"), themeBefore);
  // The chosen option's marks ease in: the shot waits for them.
  await whenStill(browser);
  screenshotScreen("52-settings-general-german-working");
  await click(browser, "settings-cancel");
  await gone(browser, "settings-view", "the dialog to close");
  assert.equal(await attribute(browser, "lang"), "en");
  assert.equal(await attribute(browser, "data-theme"), themeBefore);
  assert.equal(await stored(browser, "pelvark.theme.v1"), null);
  assert.equal(await stored(browser, "pelvark.language.v1"), null);

  // The same choices saved: applied and stored at once.
  await openSettings(browser, "general");
  assert.equal(
    await browser.$('[data-testid="settings-language-en"]').isSelected(),
    true,
  );
  await click(browser, "settings-theme-dark");
  await click(browser, "settings-language-de");
  await click(browser, "settings-save");
  await gone(browser, "settings-view", "the dialog to close after saving");
  assert.equal(await attribute(browser, "lang"), "de");
  assert.equal(await attribute(browser, "data-theme"), "dark");
  assert.equal(await stored(browser, "pelvark.theme.v1"), "dark");
  assert.equal(await stored(browser, "pelvark.language.v1"), "de");
  assert.equal(await stored(browser, "pelvark.autoRefreshEnabled.v1"), "true");
  assert.deepEqual(
    JSON.parse(await stored(browser, "pelvark.analyticsSettings.v1")),
    {
      enabled: false,
      noticeSeen: true,
    },
  );
  screenshotScreen("53-after-save-german-dark");

  // An OpenAI key on the AI page, Save pressed twice: one keyring item.
  await openSettings(browser, "ai");
  const keyField = () => browser.$('[data-testid="ai-key-openai"]');
  await waitFor("the keys to load", () => keyField().isEnabled());
  await fillField(browser, '[data-testid="ai-key-openai"]', SECRET);
  screenshotScreen("54-settings-ai-german");
  const itemsBefore = createdItems();
  // Two presses in quick succession, as a double-click.
  await doubleClickWhenReady(browser, '[data-testid="settings-save"]');
  await gone(browser, "settings-view", "the dialog to close after the key");
  await sleep(1000);
  assert.equal(
    createdItems() - itemsBefore,
    1,
    "one keyring item for a double press",
  );
  const loaded = await invoke(browser, "cred_load", { key: "ai:openai" });
  assert.equal(loaded.value?.password, SECRET);
  assert.equal(loaded.value?.username, "api-key");
  assert.equal(
    await browser.execute(
      (secret) =>
        Object.values(localStorage).some((value) => value.includes(secret)),
      SECRET,
    ),
    false,
  );
  for (const folder of ["home", "data", "cache", "config"])
    assert.deepEqual(
      filesHolding(join(sandbox, folder), SECRET),
      [],
      `${folder} holds the key`,
    );
  assert.equal(
    output.text.includes(SECRET),
    false,
    "the program printed the key",
  );

  // Cleared and saved: the item is gone.
  await openSettings(browser, "ai");
  await waitFor(
    "the stored key",
    async () => (await keyField().getValue()) === SECRET,
  );
  // Cleared as a user does it, so the field reports the edit.
  await clickWhenReady(browser, '[data-testid="ai-key-openai"]');
  await browser.keys(["Control", "a"]);
  await browser.keys("Backspace");
  assert.equal(await keyField().getValue(), "");
  await click(browser, "settings-save");
  await gone(browser, "settings-view", "the dialog to close after clearing");
  const cleared = await invoke(browser, "cred_load", { key: "ai:openai" });
  assert.equal(cleared.value, null);
  assert.equal(
    output.text.includes(SECRET),
    false,
    "the program printed the key",
  );

  // Custom seeds the generator from the colours on screen (dark here);
  // Cancel leaves the page as it was.
  await openSettings(browser, "general");
  await click(browser, "settings-design-custom");
  await browser
    .$('[data-testid="settings-preview"]')
    .waitForDisplayed({ timeout: 5000 });
  const background = await browser.execute(() =>
    getComputedStyle(document.documentElement)
      .getPropertyValue("--app-bg")
      .trim()
      .toLowerCase(),
  );
  assert.match(background, /^#[0-9a-f]{6}$/);
  assert.equal(
    await textOf(
      browser,
      '[data-testid="settings-colour-background"] + span span:last-child',
    ),
    background,
  );
  // The chosen option's marks ease in: the shot waits for them.
  await whenStill(browser);
  screenshotScreen("55-settings-theme-generator-german-dark");
  await click(browser, "settings-cancel");
  await gone(browser, "settings-view", "the dialog to close after Custom");
  assert.equal(await attribute(browser, "data-appearance"), "modern");

  console.log("settings e2e: passed");
}, { keyring: true, output: true, failureShot: "59-settings-failure" });
