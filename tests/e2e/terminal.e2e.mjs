// The terminal dock in the real program: a shell runs in the repository's
// folder and its commands take effect; hiding the dock and showing it again
// at once starts a fresh shell that still runs commands (the late exit of
// the closed one must not end it); both themes are kept as screenshots.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  clickWhenReady,
  git,
  initRepository,
  runE2E,
  screenshotScreen,
  sleep,
  textOf,
  waitFor,
  waitForMainWindow,
  whenPressable,
} from "./support.mjs";

await runE2E("terminal", async ({ sandbox, env, session }) => {
  env.SHELL = "/bin/sh";
  env.PS1 = "shell> ";
  const repo = join(sandbox, "shell repo");
  initRepository(env, repo);
  writeFileSync(join(repo, "README.md"), "hello\n");
  git(env, repo, "add", "README.md");
  git(env, repo, "commit", "-q", "-m", "first");

  // Types into the visible terminal with real key presses of the X server
  // (the emulator reads key events, which synthetic WebDriver keys imitate
  // only in part).
  // A click into the terminal gives it the keyboard first.
  async function typeInTerminal(browser, text) {
    await clickWhenReady(
      browser,
      '[data-testid="terminal-panel"][data-active="true"] .xterm-screen',
    );
    await waitFor("the terminal focused", () =>
      browser.execute(
        () =>
          document.activeElement ===
          document.querySelector(
            '[data-testid="terminal-panel"][data-active="true"] textarea',
          ),
      ),
    );
    execFileSync("xdotool", ["type", "--delay", "15", text], { env });
  }

  const toggle = (browser) =>
    clickWhenReady(browser, '[data-testid="terminal-toggle"]');
  // Two presses of the toggle in a row, the second without a wait.
  const toggleTwice = async (browser) => {
    const button = await whenPressable(
      browser,
      '[data-testid="terminal-toggle"]',
    );
    await button.click();
    await button.click();
  };

  const visibleScreen = (browser) =>
    browser.execute(
      () =>
        document.querySelector(
          '[data-testid="terminal-panel"][data-active="true"] .xterm-rows',
        )?.textContent ?? "",
    );

  let browser;
  browser = await session([repo]);
  await waitForMainWindow(browser);
  await waitFor(
    "the repository",
    async () =>
      (await textOf(browser, '[data-testid="summary-path"]')) === repo,
  );
  await toggle(browser);
  await waitFor("the shell prompt", async () =>
    (await visibleScreen(browser)).includes("shell>"),
  );

  // A command typed into the shell runs in the repository's folder.
  await typeInTerminal(browser, "echo made by the shell > made.txt\n");
  await waitFor("made.txt", () => existsSync(join(repo, "made.txt")));
  assert.equal(
    readFileSync(join(repo, "made.txt"), "utf8"),
    "made by the shell\n",
  );
  // What the program sets for its own drawing stays with it: the shell in
  // the terminal does not inherit it.
  await typeInTerminal(browser, 'echo "gl=${GDK_GL:-unset}" > env.txt\n');
  await waitFor("env.txt", () => existsSync(join(repo, "env.txt")));
  await waitFor(
    "the shell's environment",
    () => readFileSync(join(repo, "env.txt"), "utf8") === "gl=unset\n",
    10000,
  );
  await typeInTerminal(browser, "printf 'see https://example.org/x\\n'\n");
  await waitFor("the output", async () =>
    (await visibleScreen(browser)).includes("see https://example.org/x"),
  );
  screenshotScreen("terminal-10-shell");

  // Hidden and shown again at once: the new shell runs commands.
  await toggleTwice(browser);
  await waitFor("the new shell's prompt", async () =>
    (await visibleScreen(browser)).includes("shell>"),
  );
  await sleep(600);
  await typeInTerminal(browser, "echo again > again.txt\n");
  await waitFor("again.txt", () => existsSync(join(repo, "again.txt")));
  assert.equal(await textOf(browser, '[data-testid="terminal-status"]'), null);

  // Ending the shell shows the ended text and ignores typing.
  await typeInTerminal(browser, "exit\n");
  await waitFor(
    "the ended text",
    async () =>
      ((await textOf(browser, '[data-testid="terminal-status"]')) ?? "")
        .length > 0,
  );
  // A plain exit is no failure: the ended text, not the system's read error.
  assert.equal(
    await textOf(browser, '[data-testid="terminal-status"]'),
    "The shell has ended. Close and reopen the terminal to start a new one.",
  );
  screenshotScreen("terminal-11-ended");
  await typeInTerminal(browser, "echo late > late.txt\n");
  await sleep(500);
  assert.equal(existsSync(join(repo, "late.txt")), false);

  // The dark theme.
  await browser.execute(() =>
    document.documentElement.setAttribute("data-theme", "dark"),
  );
  await toggleTwice(browser);
  await waitFor("the dark shell's prompt", async () =>
    (await visibleScreen(browser)).includes("shell>"),
  );
  screenshotScreen("terminal-12-dark");
}, { failureShot: "terminal-99-failure" });
