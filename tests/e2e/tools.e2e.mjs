// External programs in the real program, with stand-ins that record their
// arguments and working directory instead of opening anything: a detected
// `code` becomes the toolbar's editor and opens the repository root; a
// detected terminal starts in the root; a file manager that cannot start
// hands over to `xdg-open`; a custom editor chosen with the native picker on
// the tools page survives Save and a restart; a changed file opens in the
// external diff tool; "Detect again" lights dots without changing the
// configuration.
//
// The program sees a private PATH: the stand-ins, then links to the few real
// programs it needs, so no real editor or terminal of this machine is found.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  readFileSync,
  realpathSync,
  rmSync,
  symlinkSync,
  writeFileSync,
  chmodSync,
} from "node:fs";
import { join } from "node:path";
import {
  chooseInNativeDialog,
  clickWhenReady,
  git,
  initRepository,
  runE2E,
  screenshotScreen,
  sleep,
  textOf,
  waitFor,
  waitForMainWindow,
  whenStill,
} from "./support.mjs";

await runE2E("tools", async ({ sandbox, env, writeProgram, session }) => {
  const hostEnv = { ...env, PATH: process.env.PATH };
  const logs = join(sandbox, "logs");
  const system = join(sandbox, "system");
  mkdirSync(logs);
  mkdirSync(system);
  for (const name of ["git", "git-lfs", "WebKitWebDriver"]) {
    const found = execFileSync("sh", ["-c", `command -v ${name} || true`], {
      encoding: "utf8",
    }).trim();
    if (found) symlinkSync(found, join(system, name));
  }
  env.PATH = `${join(sandbox, "bin")}:${system}`;

  // A stand-in writes its working directory and arguments, one per line (and
  // what `more` adds), into its log at once, and ends.
  const standIn = (name, more = "") => `#!/bin/sh
  {
    printf 'cwd=%s\\n' "$(pwd -P)"
    for a in "$@"; do printf 'arg=%s\\n' "$a"; done
    ${more}
  } > '${logs}/${name}.part'
  /bin/mv '${logs}/${name}.part' '${logs}/${name}.log'
  `;
  const record = (name) => {
    const path = join(logs, `${name}.log`);
    if (!existsSync(path)) return null;
    const lines = readFileSync(path, "utf8").trim().split("\n");
    const values = (prefix) =>
      lines
        .filter((line) => line.startsWith(prefix))
        .map((line) => line.slice(prefix.length));
    const contents = values("content=");
    return {
      cwd: lines[0].slice(4),
      args: values("arg="),
      ...(contents.length > 0 ? { contents } : {}),
    };
  };
  const forget = (name) => rmSync(join(logs, `${name}.log`), { force: true });
  const recorded = (name) => waitFor(`${name} to be started`, () => record(name));

  for (const name of ["code", "gnome-terminal", "xdg-open"])
    writeProgram(name, standIn(name));
  // The diff tool also keeps what the two files it compares hold, since they
  // are gone once it has ended, and takes a moment, as a person would.
  writeProgram(
    "meld",
    standIn(
      "meld",
      `for a in "$@"; do printf 'content=%s\\n' "$(/bin/cat "$a")"; done; /bin/sleep 1`,
    ),
  );
  // The custom editor lives outside PATH; it is chosen by its full path.
  const tools = join(sandbox, "tools");
  mkdirSync(tools);
  const customEditor = join(tools, "my-editor");
  writeFileSync(customEditor, standIn("my-editor"));
  chmodSync(customEditor, 0o755);

  const repo = join(sandbox, "tool repo");
  initRepository(env, repo);
  writeFileSync(join(repo, "a.txt"), "one\n");
  git(env, repo, "add", ".");
  git(env, repo, "commit", "-q", "-m", "base");
  const root = realpathSync(repo);

  let browser;

  const exists = (selector) =>
    browser.execute(
      (selector) => document.querySelector(selector) !== null,
      selector,
    );
  const attr = (selector, name) =>
    browser.execute(
      (selector, name) =>
        document.querySelector(selector)?.getAttribute(name) ?? null,
      selector,
      name,
    );
  const click = (testId) => clickWhenReady(browser, `[data-testid="${testId}"]`);
  const stored = () =>
    browser.execute(() => localStorage.getItem("pelvark.externalTools.v1"));
  const dots = () =>
    browser.execute(() =>
      [...document.querySelectorAll('[data-testid^="tools-dot-"]')].map(
        (dot) => `${dot.dataset.testid.slice(10)}=${dot.dataset.lit}`,
      ),
    );
  const toolbarName = (testId) => textOf(browser, `[data-testid="${testId}"]`);

  async function openToolsPage() {
    await click("settings-button");
    await browser
      .$('[data-testid="settings-view"]')
      .waitForDisplayed({ timeout: 10000 });
    await click("settings-page-tools");
    await browser
      .$('[data-testid="tools-panel"]')
      .waitForDisplayed({ timeout: 5000 });
  }

  async function chooseOption(value) {
    await browser
      .$('[data-testid="tools-select"]')
      .selectByAttribute("value", value);
  }

  browser = await session([repo]);
  await waitForMainWindow(browser);

  // Detection at start makes the stand-in `code` the editor.
  await waitFor(
    "the detected editor in the toolbar",
    async () => (await toolbarName("toolbar-editor")) === "Visual Studio Code",
  );
  assert.equal(
    await attr('[data-testid="toolbar-editor"]', "title"),
    "Open repository in Visual Studio Code",
  );
  assert.equal(await toolbarName("toolbar-terminal"), "GNOME Terminal");
  assert.equal(
    await attr('[data-testid="toolbar-terminal"]', "title"),
    "Open GNOME Terminal in repository",
  );
  assert.equal(
    await toolbarName("toolbar-file-manager"),
    "System file manager",
  );
  screenshotScreen("70-tools-toolbar");

  await click("toolbar-editor");
  const editor = await recorded("code");
  assert.deepEqual(editor, { cwd: root, args: ["--new-window", root] });

  await click("toolbar-terminal");
  const terminal = await recorded("gnome-terminal");
  assert.deepEqual(terminal, {
    cwd: root,
    args: [`--working-directory=${root}`],
  });

  // The tools page: dots for what is there, the editor's panel.
  await openToolsPage();
  assert.equal(
    await textOf(browser, '[data-testid="tools-detected"]'),
    "4 installed applications detected.",
  );
  assert.deepEqual(await dots(), [
    "editor=true",
    "diff=true",
    "merge=true",
    "terminal=true",
    "fileManager=true",
  ]);
  assert.equal(
    await textOf(browser, '[data-testid="tools-status"]'),
    "Installed and available",
  );
  screenshotScreen("71-tools-editor-light");

  // Meld comes before `code` among the diff tools; it is to open diffs.
  await click("tools-tab-diff");
  assert.equal(
    await textOf(browser, '[data-testid="tools-status"]'),
    "Installed and available",
  );
  assert.equal(
    await browser.$('[data-testid="tools-select"]').getValue(),
    "meld",
  );
  assert.equal(
    await textOf(browser, '[data-testid="tools-default"]'),
    "Quarn · built in",
  );
  await click("tools-mode-external");
  assert.equal(await textOf(browser, '[data-testid="tools-default"]'), "Meld");
  // The chosen tab or option eases in: the shot waits for it.
  await whenStill(browser);
  screenshotScreen("72-tools-diff-external");

  // A file manager that is not installed.
  await click("tools-tab-fileManager");
  await chooseOption("nautilus");
  assert.equal(
    await attr('[data-testid="tools-dot-fileManager"]', "data-lit"),
    "false",
  );

  // A custom editor chosen in the native picker, with its own arguments.
  await click("tools-tab-editor");
  await chooseOption("custom");
  await browser
    .$('[data-testid="tools-program"]')
    .waitForDisplayed({ timeout: 5000 });
  await click("tools-choose-program");
  await chooseInNativeDialog(
    hostEnv,
    "Choose Editor",
    customEditor,
    async () =>
      (await browser.$('[data-testid="tools-program"]').getValue()) ===
      customEditor,
    "73-tools-program-chooser",
  );
  const args = browser.$('[data-testid="tools-args"]');
  await clickWhenReady(browser, args);
  await browser.keys(["Control", "a"]);
  await browser.keys("Backspace");
  // Typed as a user types them: blanks around a line and an empty line.
  for (const [index, line] of [
    "  --goto  ",
    "",
    "{file}",
    "--root={repo}",
  ].entries()) {
    if (index > 0) await browser.keys("Enter");
    if (line !== "") await args.addValue(line);
  }
  assert.equal(
    await textOf(browser, '[data-testid="tools-status"]'),
    "Manually configured",
  );
  screenshotScreen("74-tools-custom-editor");
  await click("settings-save");
  await waitFor(
    "the dialog to close",
    async () => !(await exists('[data-testid="settings-view"]')),
  );

  const saved = JSON.parse(await stored());
  assert.deepEqual(saved.editor, {
    preset: "custom",
    program: customEditor,
    args: ["--goto", "{file}", "--root={repo}"],
  });
  assert.equal(saved.fileManager.preset, "nautilus");
  assert.equal(saved.diffOpenMode, "external");
  assert.equal(await toolbarName("toolbar-editor"), "my-editor");
  assert.equal(await toolbarName("toolbar-file-manager"), "GNOME Files");

  // The configured file manager cannot start: xdg-open opens the root and
  // no error is shown.
  await click("toolbar-file-manager");
  assert.deepEqual((await recorded("xdg-open")).args, [root]);
  await sleep(500);
  assert.equal(await exists('[data-testid="error-toast"]'), false);

  await click("toolbar-editor");
  assert.deepEqual(await recorded("my-editor"), {
    cwd: root,
    args: ["--goto", root, `--root=${root}`],
  });

  // A changed file's details open in meld under its busy label, with the
  // staged version on the left and the working file on the right.
  writeFileSync(join(repo, "a.txt"), "two\n");
  const details =
    '[data-testid="change-row"][data-lane="unstaged"][data-path="a.txt"] [data-testid="row-details"]';
  await waitFor("the changed file", () => exists(details));
  await clickWhenReady(browser, details);
  await waitFor(
    "the busy label",
    async () =>
      (await textOf(browser, '[data-testid="changes-busy"]')) ===
      "Opening a.txt in Meld…",
  );
  screenshotScreen("77-tools-external-diff-busy");
  await waitFor(
    "the diff to end",
    async () => !(await exists('[data-testid="changes-busy"]')),
  );
  const diff = record("meld");
  assert.equal(diff.cwd, root);
  assert.equal(diff.args.length, 2);
  assert.deepEqual(diff.contents, ["one", "two"]);
  assert.equal(await exists('[data-testid="error-toast"]'), false);

  // Dark and German for the second start.
  await browser.execute(() => {
    localStorage.setItem("pelvark.theme.v1", "dark");
    localStorage.setItem("pelvark.language.v1", "de");
  });
  await browser.deleteSession();

  // A restart keeps the custom editor; a new stand-in found by "Detect
  // again" lights the file manager's dot and changes nothing else.
  forget("my-editor");
  browser = await session([repo]);
  await waitForMainWindow(browser);
  await waitFor(
    "the toolbar",
    async () => (await toolbarName("toolbar-editor")) === "my-editor",
  );
  const before = await stored();
  assert.deepEqual(JSON.parse(before), saved);
  await click("toolbar-editor");
  assert.deepEqual((await recorded("my-editor")).args, [
    "--goto",
    root,
    `--root=${root}`,
  ]);

  await openToolsPage();
  assert.equal(
    await textOf(browser, '[data-testid="tools-status"]'),
    "Manuell eingerichtet",
  );
  assert.equal(
    await browser.$('[data-testid="tools-program"]').getValue(),
    customEditor,
  );
  assert.equal(
    await browser.$('[data-testid="tools-args"]').getValue(),
    "--goto\n{file}\n--root={repo}",
  );
  screenshotScreen("75-tools-custom-editor-german-dark");
  assert.deepEqual(await dots(), [
    "editor=true",
    "diff=true",
    "merge=true",
    "terminal=true",
    "fileManager=false",
  ]);

  writeProgram("nautilus", standIn("nautilus"));
  await click("tools-detect");
  await waitFor(
    "the dots after detecting again",
    async () =>
      (await dots()).join(" ") ===
      "editor=true diff=true merge=true terminal=true fileManager=true",
  );
  assert.equal(
    await textOf(browser, '[data-testid="tools-detected"]'),
    "5 installierte Anwendungen erkannt.",
  );
  await click("tools-tab-fileManager");
  assert.equal(
    await textOf(browser, '[data-testid="tools-status"]'),
    "Installiert und verfügbar",
  );
  // The chosen tab or option eases in: the shot waits for it.
  await whenStill(browser);
  screenshotScreen("76-tools-detected-again-german-dark");
  // Detecting again applied nothing: the file manager keeps its program
  // name, where the detection at start would have put the path found.
  await click("tools-advanced");
  assert.equal(
    await browser.$('[data-testid="tools-program"]').getValue(),
    "nautilus",
  );
  await click("settings-cancel");
  assert.equal(await stored(), before);

  console.log("tools e2e: passed");
}, { failureShot: "79-tools-failure" });
