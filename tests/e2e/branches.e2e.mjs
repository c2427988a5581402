// Branches and remotes in the real program: checkout by double-click,
// create, rename and delete (with the switch to a forced deletion), a merge
// that stops on conflicts, and fetch/pull/push against an authenticated
// smart-HTTP remote with the credential dialog, the real keyring
// (gnome-keyring in this run's D-Bus session), a refused stored credential,
// a rejected push, unrelated histories and an integration token.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { makeCertificate, startGitServer } from "./git_http_server.mjs";
import {
  clickText,
  clickWhenReady as click,
  doubleClickWhenReady,
  englishIn,
  exists,
  fillField as fill,
  git,
  invoke,
  openedAt,
  runE2E,
  screenshotScreen,
  showTheme,
  sleep,
  textOf,
  waitFor,
  waitForMainWindow,
} from "./support.mjs";

await runE2E("branches", async ({ sandbox, env, atEnd, session }) => {
  // Served repositories: team/app.git (the main remote) and org/lib.git (for
  // the integration token), plus a bare local remote of unrelated history.
  const served = join(sandbox, "srv");
  mkdirSync(join(served, "team"), { recursive: true });
  mkdirSync(join(served, "org"), { recursive: true });
  const appBare = join(served, "team", "app.git");
  const seed = join(sandbox, "seed");
  git(env, sandbox, "init", "-q", "-b", "main", seed);
  const identity = (path) => {
    git(env, path, "config", "user.name", "Ada Lovelace");
    git(env, path, "config", "user.email", "ada@example.com");
  };
  identity(seed);
  const write = (path, file, text) =>
    execFileSync("sh", [
      "-c",
      `printf '%s' "$1" > "$2"`,
      "sh",
      text,
      join(path, file),
    ]);
  const commitFile = (path, file, text, message) => {
    write(path, file, text);
    git(env, path, "add", file);
    git(env, path, "commit", "-q", "-m", message);
  };
  commitFile(seed, "story.txt", "one\ntwo\nthree\n", "start");
  git(env, seed, "branch", "feature/remote-x");
  git(env, sandbox, "clone", "-q", "--bare", seed, appBare);
  git(
    env,
    sandbox,
    "clone",
    "-q",
    "--bare",
    seed,
    join(served, "org", "lib.git"),
  );
  for (const bare of [appBare, join(served, "org", "lib.git")])
    git(env, bare, "config", "http.receivepack", "true");

  const work = join(sandbox, "work");
  git(env, sandbox, "clone", "-q", appBare, work);
  identity(work);
  git(env, work, "branch", "merged-one");
  git(env, work, "checkout", "-q", "-b", "topic");
  commitFile(work, "topic.txt", "only here\n", "topic work");
  git(env, work, "checkout", "-q", "-b", "conflicting", "main");
  commitFile(
    work,
    "story.txt",
    "one\nTWO from conflicting\nthree\n",
    "conflicting change",
  );
  git(env, work, "checkout", "-q", "main");
  git(env, work, "branch", "feature/ui/menu");
  commitFile(work, "story.txt", "one\ntwo on main\nthree\n", "main change");

  const certificate = makeCertificate(sandbox);
  env.GIT_SSL_CAINFO = certificate.cert;
  const users = new Map([["alice:s3cret", null]]);
  const server = await startGitServer({
    projectRoot: served,
    certificate,
    users,
  });
  atEnd(() => server.close());
  const base = `127.0.0.1:${server.port}`;
  git(env, work, "remote", "set-url", "origin", `https://${base}/team/app.git`);

  const rowSelector = (name) =>
    `[data-testid="branch-row"][data-branch="${name}"]`;
  const doubleClickRow = (browser, name) =>
    doubleClickWhenReady(browser, rowSelector(name));
  // Opens the rename dialog from a row's menu entry and types the new name.
  async function renameTo(browser, name, entry, newName) {
    await menuEntry(browser, name, entry);
    await waitFor("the rename dialog", () =>
      exists(browser, '[data-testid="rename-branch-dialog"]'),
    );
    await fill(browser, '[data-testid="rename-branch-name"]', newName);
  }
  async function menuEntry(browser, name, text) {
    await click(browser, `${rowSelector(name)} [data-testid="branch-actions"]`);
    await clickText(browser, '[data-testid="branch-menu"] button', text);
  }
  const head = (path) =>
    git(env, path, "rev-parse", "--abbrev-ref", "HEAD").trim();
  const branchExists = (path, ref) => {
    try {
      git(env, path, "rev-parse", "--verify", "-q", ref);
      return true;
    } catch {
      return false;
    }
  };
  const idle = (browser) =>
    waitFor("the operation to end", async () =>
      browser.execute(
        () =>
          !document.querySelector(
            '[data-testid="repository-toolbar"] .animate-spin',
          ),
      ),
    );
  const confirmTitle = (browser) =>
    textOf(browser, '[data-testid="confirm-dialog"] h2');
  async function submitCredentials(browser, username, password) {
    await fill(browser, '[data-testid="credential-username"]', username);
    await fill(browser, '[data-testid="credential-secret"]', password);
    await click(browser, '[data-testid="credential-submit"]');
  }
  const serverLog = (scheme, pair) =>
    server.seen.filter((entry) => entry.scheme === scheme && entry.pair === pair);

  let browser;
  browser = await session([work]);
  await waitForMainWindow(browser);
  await waitFor("the branch panel", () => exists(browser, rowSelector("main")));
  assert.match(
    await textOf(browser, '[data-testid="branch-current-card"]'),
    /main/,
  );
  await showTheme(browser, "dark");
  screenshotScreen("50-branch-panel-dark");
  await showTheme(browser, "light");

  // Checkout by double-click, and back; a double-click while an operation
  // runs does nothing, so each waits for the window to be idle, as a user
  // waits for the toolbar's spinner to stop.
  await waitFor("the opening to end", () => openedAt(browser, work));
  await idle(browser);
  await doubleClickRow(browser, "topic");
  await waitFor("topic checked out", () => head(work) === "topic");
  await waitFor("the panel to follow", async () =>
    /topic/.test(await textOf(browser, '[data-testid="branch-current-card"]')),
  );
  await idle(browser);
  await doubleClickRow(browser, "main");
  await waitFor("main checked out", () => head(work) === "main");
  await idle(browser);

  // Create, rename, delete.
  await click(browser, '[data-testid="branch-create"]');
  await waitFor("the create form", () =>
    exists(browser, '[data-testid="branch-create-name"]'),
  );
  await fill(browser, '[data-testid="branch-create-name"]', "feature/new");
  await click(browser, '[data-testid="branch-create-submit"]');
  await waitFor("feature/new", () =>
    branchExists(work, "refs/heads/feature/new"),
  );
  await waitFor("its row", () => exists(browser, rowSelector("feature/new")));
  await renameTo(browser, "feature/new", "Rename", "feature/renamed");
  screenshotScreen("51-rename-branch");
  await click(browser, '[data-testid="rename-branch-submit"]');
  await waitFor("the rename", () =>
    branchExists(work, "refs/heads/feature/renamed"),
  );
  assert.ok(!branchExists(work, "refs/heads/feature/new"));
  await waitFor(
    "the rename dialog to close",
    async () =>
      !(await exists(browser, '[data-testid="rename-branch-dialog"]')),
  );

  await menuEntry(browser, "merged-one", "Delete");
  await waitFor(
    "the delete confirmation",
    async () => (await confirmTitle(browser)) === "Delete branch?",
  );
  await click(browser, '[data-testid="confirm-button"]');
  await waitFor(
    "merged-one gone",
    () => !branchExists(work, "refs/heads/merged-one"),
  );

  // The unmerged branch: the first confirm turns the dialog into a forced deletion.
  await menuEntry(browser, "topic", "Delete");
  await waitFor(
    "the delete confirmation",
    async () => (await confirmTitle(browser)) === "Delete branch?",
  );
  await click(browser, '[data-testid="confirm-button"]');
  await waitFor(
    "the forced variant",
    async () => (await confirmTitle(browser)) === "Force delete branch?",
  );
  assert.ok(branchExists(work, "refs/heads/topic"), "nothing deleted yet");
  assert.equal(
    await textOf(browser, '[data-testid="confirm-button"]'),
    "Force delete",
  );
  screenshotScreen("52-force-delete");
  await click(browser, '[data-testid="confirm-button"]');
  await waitFor("topic gone", () => !branchExists(work, "refs/heads/topic"));
  await waitFor(
    "the confirmation to close",
    async () => !(await exists(browser, '[data-testid="confirm-dialog"]')),
  );

  // A merge that stops on conflicts shows the banner; aborting asks first.
  // (Creating a branch switched to it.)
  if (head(work) !== "main") {
    await idle(browser);
    await doubleClickRow(browser, "main");
    await waitFor("main checked out again", () => head(work) === "main");
  }
  await idle(browser);
  await menuEntry(browser, "conflicting", "Merge into current");
  await waitFor("the merge dialog", () =>
    exists(browser, '[data-testid="merge-dialog"]'),
  );
  assert.equal(await textOf(browser, '[data-testid="merge-target"]'), "main");
  screenshotScreen("53-merge-dialog");
  await click(browser, '[data-testid="merge-submit"]');
  await waitFor("the merge banner", () =>
    exists(browser, '[data-testid="merge-banner"]'),
  );
  assert.match(
    await textOf(browser, '[data-testid="merge-banner"]'),
    /1 file with conflicts/,
  );
  screenshotScreen("54-merge-conflicts");
  await click(browser, '[data-testid="merge-abort"]');
  await waitFor(
    "the abort question",
    async () => (await confirmTitle(browser)) === "Abort merge?",
  );
  await click(browser, '[data-testid="confirm-button"]');
  await waitFor(
    "the banner to go",
    async () => !(await exists(browser, '[data-testid="merge-banner"]')),
  );
  await idle(browser);

  // The first push asks; the answer is saved in the keyring.
  await click(browser, '[data-testid="toolbar-push"]');
  await waitFor("the credential dialog", () =>
    exists(browser, '[data-testid="credential-dialog"]'),
  );
  assert.match(
    await textOf(browser, '[data-testid="credential-dialog"] h2'),
    /Authenticate push/,
  );
  await fill(browser, '[data-testid="credential-username"]', "alice");
  await fill(browser, '[data-testid="credential-secret"]', "s3cret");
  screenshotScreen("55-credential-dialog");
  await click(browser, '[data-testid="credential-submit"]');
  await waitFor(
    "the push",
    () =>
      git(env, appBare, "log", "-1", "--format=%s", "main").trim() ===
      "main change",
  );
  await waitFor(
    "the dialog to close",
    async () => !(await exists(browser, '[data-testid="credential-dialog"]')),
  );
  const stored = await invoke(browser, "cred_load", { key: `${base}/team` });
  assert.equal(stored.value?.username, "alice", "saved in the keyring");

  // After a restart the push runs without asking.
  await browser.deleteSession();
  commitFile(
    work,
    "story.txt",
    "one\ntwo on main\nthree\nfour\n",
    "second push",
  );
  browser = await session([work]);
  await waitForMainWindow(browser);
  await waitFor("the toolbar", () =>
    exists(browser, '[data-testid="toolbar-push"]'),
  );
  const before = serverLog("https", "alice:s3cret").length;
  await click(browser, '[data-testid="toolbar-push"]');
  await waitFor(
    "the second push",
    () =>
      git(env, appBare, "log", "-1", "--format=%s", "main").trim() ===
      "second push",
  );
  assert.ok(
    !(await exists(browser, '[data-testid="credential-dialog"]')),
    "not asked",
  );
  assert.ok(
    serverLog("https", "alice:s3cret").length > before,
    "the stored credential was sent",
  );
  await idle(browser);

  // The remote refuses the stored credential: the dialog reopens with its line.
  users.set("alice:s3cret", "Token expired for alice");
  users.set("alice:n3w", null);
  await click(browser, '[data-testid="toolbar-fetch"]');
  await waitFor("the credential dialog again", () =>
    exists(browser, '[data-testid="credential-dialog"]'),
  );
  await waitFor(
    "the refusal",
    async () =>
      (await textOf(browser, '[data-testid="credential-error"]')) ===
      "remote: Token expired for alice — please sign in again.",
  );
  screenshotScreen("56-credential-refused");
  // Cancelled and asked again, the refused key is not tried: the dialog
  // opens at once and still says why.
  const refusals = serverLog("https", "alice:s3cret").length;
  await browser.keys("Escape");
  await waitFor(
    "the dialog to close",
    async () => !(await exists(browser, '[data-testid="credential-dialog"]')),
  );
  await click(browser, '[data-testid="toolbar-fetch"]');
  await waitFor(
    "the refusal again",
    async () =>
      (await textOf(browser, '[data-testid="credential-error"]')) ===
      "remote: Token expired for alice — please sign in again.",
  );
  assert.equal(
    serverLog("https", "alice:s3cret").length,
    refusals,
    "the refused credential was not sent again",
  );
  await submitCredentials(browser, "alice", "n3w");
  await waitFor(
    "the dialog to close",
    async () => !(await exists(browser, '[data-testid="credential-dialog"]')),
  );
  assert.equal(
    (await invoke(browser, "cred_load", { key: `${base}/team` })).value
      ?.password,
    "n3w",
  );
  await idle(browser);

  // A rejected push offers to pull first, then pushes.
  const other = join(sandbox, "other");
  git(env, sandbox, "clone", "-q", appBare, other);
  identity(other);
  commitFile(other, "other.txt", "from elsewhere\n", "elsewhere");
  git(env, other, "push", "-q", "origin", "main");
  commitFile(work, "mine.txt", "mine\n", "mine");
  await click(browser, '[data-testid="toolbar-push"]');
  await waitFor(
    "the pull-first question",
    async () => (await confirmTitle(browser)) === "Pull first?",
  );
  screenshotScreen("57-pull-first");
  await click(browser, '[data-testid="confirm-button"]');
  await waitFor("pull and push", () => {
    const log = git(env, appBare, "log", "--format=%s", "main");
    return log.includes("mine") && log.includes("elsewhere");
  });
  await idle(browser);

  // Rename and delete a remote branch with the stored credential.
  await click(browser, '[data-testid="branch-group-remote"]');
  await waitFor("the remote rows", () =>
    exists(browser, rowSelector("origin/feature/remote-x")),
  );
  await renameTo(
    browser,
    "origin/feature/remote-x",
    "Rename remote...",
    "feature/remote-y",
  );
  await click(browser, '[data-testid="rename-branch-submit"]');
  await waitFor(
    "the remote rename",
    () =>
      branchExists(appBare, "refs/heads/feature/remote-y") &&
      !branchExists(appBare, "refs/heads/feature/remote-x"),
  );
  await waitFor("the renamed row", () =>
    exists(browser, rowSelector("origin/feature/remote-y")),
  );
  await menuEntry(browser, "origin/feature/remote-y", "Delete remote");
  await waitFor(
    "the remote delete confirmation",
    async () => (await confirmTitle(browser)) === "Delete remote branch?",
  );
  await click(browser, '[data-testid="confirm-button"]');
  await waitFor(
    "the remote deletion",
    () => !branchExists(appBare, "refs/heads/feature/remote-y"),
  );
  await idle(browser);

  // Unrelated histories: pulling from a remote with its own root asks first.
  const lonelyBare = join(sandbox, "lonely.git");
  const lonelySeed = join(sandbox, "lonely-seed");
  git(env, sandbox, "init", "-q", "-b", "main", lonelySeed);
  identity(lonelySeed);
  commitFile(lonelySeed, "lonely.txt", "own root\n", "own root");
  git(env, sandbox, "clone", "-q", "--bare", lonelySeed, lonelyBare);
  git(env, work, "remote", "set-url", "origin", lonelyBare);
  git(env, work, "fetch", "-q", "origin");
  await click(browser, '[data-testid="toolbar-pull"]');
  await waitFor(
    "the unrelated-histories question",
    async () => (await confirmTitle(browser)) === "Merge separate histories?",
  );
  screenshotScreen("58-unrelated-histories");
  await click(browser, '[data-testid="confirm-button"]');
  await waitFor("the histories merged", () =>
    git(env, work, "log", "--format=%s", "main").includes("own root"),
  );
  await idle(browser);

  // An integration token: used for an https remote of its host, never for
  // an http remote of the same host.
  await browser.deleteSession();
  browser = await session([work]);
  await waitForMainWindow(browser);
  await waitFor("the toolbar", () =>
    exists(browser, '[data-testid="toolbar-fetch"]'),
  );
  await browser.execute((base) => {
    localStorage.setItem(
      "pelvark.integrations.v1",
      JSON.stringify({
        providers: {
          gitea: {
            enabled: true,
            tokenStored: true,
            baseUrl: `https://${base}`,
          },
        },
      }),
    );
  }, base);
  await invoke(browser, "cred_save", {
    key: "integration:gitea",
    username: "robot",
    password: "tok-123",
    mode: "token",
  });
  users.set("robot:tok-123", null);
  git(env, work, "remote", "set-url", "origin", `https://${base}/org/lib.git`);
  await click(browser, '[data-testid="toolbar-fetch"]');
  await waitFor(
    "the token on https",
    () => serverLog("https", "robot:tok-123").length > 0,
  );
  await idle(browser);
  assert.ok(
    !(await exists(browser, '[data-testid="credential-dialog"]')),
    "not asked",
  );
  git(env, work, "remote", "set-url", "origin", `http://${base}/org/lib.git`);
  await click(browser, '[data-testid="toolbar-fetch"]');
  await waitFor("the dialog for the http remote", () =>
    exists(browser, '[data-testid="credential-dialog"]'),
  );
  assert.equal(
    serverLog("http", "robot:tok-123").length,
    0,
    "no token over http",
  );
  await browser.keys(["Escape"]);

  // German and light.
  await browser.execute(() => {
    localStorage.setItem("pelvark.language.v1", "de");
  });
  await browser.deleteSession();
  browser = await session([work]);
  await waitForMainWindow(browser);
  await waitFor("the branch panel", () => exists(browser, rowSelector("main")));
  await browser.execute(() => {
    document.documentElement.dataset.theme = "light";
  });
  await fill(browser, '[data-testid="branch-filter"]', "ui");
  await sleep(300);
  assert.ok(await exists(browser, rowSelector("feature/ui/menu")));
  screenshotScreen("59-branch-panel-filter-german-light");
  await click(browser, '[data-testid="toolbar-sync-options"]');
  await waitFor("the sync menu", () =>
    exists(browser, '[data-testid="sync-options"]'),
  );
  await click(browser, '[data-testid="sync-options"]');
  await waitFor("the sync dialog", () =>
    exists(browser, '[data-testid="sync-dialog"]'),
  );
  screenshotScreen("60-sync-dialog-german-light");
  await browser.keys(["Escape"]);
  await waitFor(
    "the sync dialog to close",
    async () => !(await exists(browser, '[data-testid="sync-dialog"]')),
  );

  // The rename and credential dialogs speak German too.
  await fill(browser, '[data-testid="branch-filter"]', "");
  if (!(await exists(browser, rowSelector("origin/main"))))
    await click(browser, '[data-testid="branch-group-remote"]');
  await waitFor("the remote main row", () =>
    exists(browser, rowSelector("origin/main")),
  );
  await renameTo(browser, "origin/main", "Remote umbenennen...", "haupt");
  assert.equal(
    await textOf(browser, '[data-testid="rename-branch-dialog"] h2'),
    "Remote-Branch umbenennen",
  );
  assert.deepEqual(
    await englishIn(browser, '[data-testid="rename-branch-dialog"]', {
      own: ["main"],
    }),
    [],
  );
  screenshotScreen("61-rename-remote-branch-german-light");
  await browser.keys(["Escape"]);
  await waitFor(
    "the rename dialog to close",
    async () =>
      !(await exists(browser, '[data-testid="rename-branch-dialog"]')),
  );
  assert.ok(branchExists(work, "refs/remotes/origin/main"));

  await browser.execute(() => {
    document.documentElement.dataset.theme = "dark";
  });
  await click(browser, '[data-testid="toolbar-fetch"]');
  await waitFor("the credential dialog", () =>
    exists(browser, '[data-testid="credential-dialog"]'),
  );
  assert.equal(
    await textOf(browser, '[data-testid="credential-dialog"] h2'),
    "Fetch authentifizieren",
  );
  await click(browser, '[data-testid="credential-mode-token"]');
  assert.deepEqual(
    await englishIn(browser, '[data-testid="credential-dialog"]'),
    [],
  );
  screenshotScreen("62-credential-dialog-german-dark");
  await browser.keys(["Escape"]);
  await waitFor(
    "the credential dialog to close",
    async () => !(await exists(browser, '[data-testid="credential-dialog"]')),
  );
}, { keyring: true, keepSandboxOnFailure: true });
