// Large files and submodules in the real program: Git LFS is activated,
// "*.bin" is tracked and a committed file is listed as an LFS file; a
// submodule is added from a local repository over a file URL, and after a
// pull brings a second one, the prompt initialises it and the toolbar badge
// goes.
import assert from "node:assert/strict";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  clickWhenReady,
  fillField,
  git,
  openInRunningProgram,
  runE2E,
  screenshotScreen,
  textOf,
  waitFor,
  waitForMainWindow,
  whenStill,
} from "./support.mjs";

await runE2E("modules", async ({ sandbox, env, session }) => {
  // Submodules from local folders are refused by git unless allowed.
  Object.assign(env, {
    GIT_CONFIG_COUNT: "1",
    GIT_CONFIG_KEY_0: "protocol.file.allow",
    GIT_CONFIG_VALUE_0: "always",
  });

  function makeRepo(name, ...options) {
    const path = join(sandbox, name);
    git(env, sandbox, "init", "-q", "-b", "main", ...options, path);
    if (options.includes("--bare")) return path;
    git(env, path, "config", "user.name", "Ada Lovelace");
    git(env, path, "config", "user.email", "ada@example.com");
    return path;
  }
  const commitFile = (path, file, text, message) => {
    writeFileSync(join(path, file), text);
    git(env, path, "add", file);
    git(env, path, "commit", "-q", "-m", message);
  };
  const identity = (path) => {
    git(env, path, "config", "user.name", "Ada Lovelace");
    git(env, path, "config", "user.email", "ada@example.com");
  };

  const lfsRepo = makeRepo("lfs repo");
  commitFile(lfsRepo, "readme.txt", "hello\n", "first");

  const libOne = makeRepo("lib-one");
  commitFile(libOne, "one.txt", "1\n", "lib one");
  const libTwo = makeRepo("lib-two");
  commitFile(libTwo, "two.txt", "2\n", "lib two");
  const bare = makeRepo("parent.git", "--bare");
  const seed = makeRepo("seed");
  commitFile(seed, "readme.txt", "parent\n", "parent");
  git(env, seed, "push", "-q", bare, "main");
  const parent = join(sandbox, "parent");
  git(env, sandbox, "clone", "-q", bare, parent);
  identity(parent);
  const other = join(sandbox, "other");
  git(env, sandbox, "clone", "-q", bare, other);
  identity(other);

  const click = clickWhenReady;
  const count = (browser, selector) =>
    browser.execute(
      (selector) => document.querySelectorAll(selector).length,
      selector,
    );

  const openRepository = (browser, path) =>
    openInRunningProgram(browser, env, sandbox, path);

  let browser;
  browser = await session([lfsRepo]);
  await waitForMainWindow(browser);
  await waitFor(
    "the LFS repository",
    async () =>
      (await textOf(browser, '[data-testid="summary-path"]')) === lfsRepo,
  );

  // Activate, track *.bin, commit a file: it is listed as an LFS file.
  await click(browser, '[data-testid="toolbar-sync-options"]');
  await click(browser, '[data-testid="sync-lfs"]');
  await click(browser, '[data-testid="lfs-activate"]');
  await waitFor("the repository step ready", async () =>
    (
      (await textOf(browser, '[data-testid="lfs-step-repository"]')) ?? ""
    ).includes("Active"),
  );
  await waitFor("the pattern field", () =>
    browser.execute(
      () =>
        document.querySelector('[data-testid="lfs-pattern"]')?.disabled ===
        false,
    ),
  );
  await fillField(browser, '[data-testid="lfs-pattern"]', "*.bin");
  await click(browser, '[data-testid="lfs-add"]');
  await waitFor("the pattern", async () =>
    ((await textOf(browser, '[data-testid="lfs-patterns"]')) ?? "").includes(
      "*.bin",
    ),
  );
  assert.match(
    readFileSync(join(lfsRepo, ".gitattributes"), "utf8"),
    /\*\.bin filter=lfs/,
  );
  writeFileSync(join(lfsRepo, "big.bin"), Buffer.alloc(3000, 7));
  git(env, lfsRepo, "add", ".gitattributes", "big.bin");
  git(env, lfsRepo, "commit", "-q", "-m", "large file");
  await click(browser, '[data-testid="lfs-check"]');
  await waitFor("the LFS file", async () =>
    ((await textOf(browser, '[data-testid="lfs-files"]')) ?? "").includes(
      "big.bin",
    ),
  );
  assert.match(await textOf(browser, '[data-testid="lfs-files"]'), /2\.9 KB/);
  screenshotScreen("modules-10-lfs");
  await click(browser, '[data-testid="lfs-dialog"] button[title="Close"]');
  await waitFor(
    "the LFS dialog closed",
    async () => (await count(browser, '[data-testid="lfs-dialog"]')) === 0,
  );

  // A submodule added from a local repository.
  await openRepository(browser, parent);
  await click(browser, '[data-testid="toolbar-submodules"]');
  await click(browser, '[data-testid="submodule-add-toggle"]');
  await fillField(browser, '[data-testid="submodule-url"]', `file://${libOne}`);
  await fillField(browser, '[data-testid="submodule-folder"]', "libs");
  await waitFor(
    "the destination",
    async () =>
      (await textOf(browser, '[data-testid="submodule-destination"]')) ===
      "libs/lib-one",
  );
  screenshotScreen("modules-11-submodule-form");
  await click(browser, '[data-testid="submodule-add"]');
  await waitFor(
    "the submodule listed",
    async () => (await count(browser, '[data-testid="submodule-entry"]')) === 1,
  );
  assert.equal(existsSync(join(parent, "libs/lib-one/one.txt")), true);
  screenshotScreen("modules-12-submodule-added");
  await click(
    browser,
    '[data-testid="submodule-dialog"] button[title="Close"]',
  );
  await waitFor(
    "the submodule dialog closed",
    async () =>
      (await count(browser, '[data-testid="submodule-dialog"]')) === 0,
  );
  git(env, parent, "commit", "-q", "-m", "add lib-one");
  git(env, parent, "push", "-q", "origin", "main");

  // Elsewhere a second submodule is added; the pull brings it in.
  git(env, other, "pull", "-q");
  git(env, other, "submodule", "add", "-q", `file://${libTwo}`, "lib-two");
  git(env, other, "commit", "-q", "-m", "add lib-two");
  git(env, other, "push", "-q", "origin", "main");
  await click(browser, '[data-testid="toolbar-pull"]');
  await waitFor(
    "the initialise prompt",
    async () =>
      (await count(browser, '[data-testid="submodule-init-entry"]')) === 1,
  );
  assert.equal(
    await textOf(browser, '[data-testid="submodule-init-entry"]'),
    "lib-two",
  );
  assert.match(
    await textOf(browser, '[data-testid="toolbar-submodules"]'),
    /1$/,
  );
  screenshotScreen("modules-13-submodule-prompt");
  await click(browser, '[data-testid="submodule-init-now"]');
  await waitFor("the prompt closed and the badge gone", async () =>
    (await count(browser, '[data-testid="submodule-init-dialog"]')) === 0 &&
    /Submodules$/.test(
      await textOf(browser, '[data-testid="toolbar-submodules"]'),
    )
      ? true
      : null,
  );
  assert.equal(existsSync(join(parent, "lib-two/two.txt")), true);
  // The reload after the initialisation still runs: the shot waits for it.
  await waitFor("the changes panel idle", () =>
    browser.execute(() => !document.querySelector('[data-testid="changes-busy"]')),
  );
  await whenStill(browser);
  screenshotScreen("modules-14-submodule-initialised");
}, { failureShot: "modules-99-failure", keepSandboxOnFailure: true });
