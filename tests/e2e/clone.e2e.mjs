// Cloning and initialising in the real program: a clone by URL from a local
// bare repository into a parent folder picked in the native chooser (the
// loading card shows "Cloning repository" and the clone opens as a tab); a
// shallow clone of depth 1 and a sparse clone of two paths; a clone that the
// authenticated HTTP stand-in refuses opens the sign-in dialog and the retry
// succeeds; a Gitea-shaped stand-in account lists its repositories and its
// token goes along without asking; a folder initialised from the dashboard
// opens as a tab.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { makeCertificate, startGitServer } from "./git_http_server.mjs";
import {
  chooseInNativeDialog,
  clickWhenReady,
  exists,
  fillField,
  git,
  invoke,
  runE2E,
  screenshotScreen,
  shownPath,
  sleep,
  textOf,
  waitFor,
  waitForMainWindow,
  whenPressable,
} from "./support.mjs";

await runE2E("clone", async ({ sandbox, env, atEnd, session, windowManager }) => {
  const who = ["-c", "user.name=Ada Lovelace", "-c", "user.email=ada@example.com"];
  function commit(path, file, text, message) {
    mkdirSync(join(path, file, ".."), { recursive: true });
    writeFileSync(join(path, file), text);
    git(env, path, "add", file);
    git(env, path, ...who, "commit", "-q", "-m", message);
  }

  // A bare repository of three commits with src/, docs/ and tests/ folders,
  // served by the stand-in as team/app.git and org/tool.git too.
  const served = join(sandbox, "srv");
  mkdirSync(join(served, "team"), { recursive: true });
  mkdirSync(join(served, "org"), { recursive: true });
  const seed = join(sandbox, "seed");
  git(env, sandbox, "init", "-q", "-b", "main", seed);
  commit(seed, "README.md", "# app\n", "first");
  commit(seed, "src/main.c", "int main(void) { return 0; }\n", "source");
  commit(seed, "docs/guide.md", "guide\n", "docs");
  commit(seed, "tests/check.sh", "true\n", "tests");
  const bare = join(sandbox, "app.git");
  git(env, sandbox, "clone", "-q", "--bare", seed, bare);
  git(env, sandbox, "clone", "-q", "--bare", seed, join(served, "team", "app.git"));
  git(env, sandbox, "clone", "-q", "--bare", seed, join(served, "org", "tool.git"));
  const parent = join(sandbox, "clones");
  mkdirSync(parent);

  const certificate = makeCertificate(sandbox);
  env.GIT_SSL_CAINFO = certificate.cert;
  const users = new Map([["alice:s3cret", null], ["robot:tok-123", null]]);
  let port = 0;
  // The Gitea-shaped account: /api/v1/user/repos answers for the token only.
  const api = (request, response) => {
    if (!request.url.startsWith("/api/v1/")) return false;
    if (request.headers.authorization !== "token tok-123") {
      response.writeHead(401, { "Content-Type": "application/json" });
      response.end(JSON.stringify({ message: "token is required" }));
      return true;
    }
    const page = new URL(request.url, "http://x").searchParams.get("page");
    const base = `http://127.0.0.1:${port}`;
    const repositories =
      page === "1"
        ? [
            {
              id: 7,
              name: "tool",
              full_name: "org/tool",
              description: "Build tools",
              clone_url: `${base}/org/tool.git`,
              ssh_url: "",
              html_url: `${base}/org/tool`,
              updated_at: "2026-03-05T10:00:00Z",
              private: true,
            },
            {
              id: 8,
              name: "app",
              full_name: "team/app",
              description: "",
              clone_url: `${base}/team/app.git`,
              ssh_url: "",
              html_url: `${base}/team/app`,
              updated_at: "",
              private: false,
            },
          ]
        : [];
    response.writeHead(200, { "Content-Type": "application/json" });
    response.end(JSON.stringify(repositories));
    return true;
  };
  const server = await startGitServer({
    projectRoot: served,
    certificate,
    users,
    api,
  });
  atEnd(() => server.close());
  port = server.port;
  const base = `127.0.0.1:${port}`;

  await windowManager();

  const click = clickWhenReady;
  const fill = fillField;
  const tick = async (browser, selector) => {
    await whenPressable(browser, selector);
    const checked = await browser.execute(
      (selector) => document.querySelector(selector).checked,
      selector,
    );
    if (!checked) await click(browser, selector);
    return true;
  };
  const tabs = (browser) =>
    browser.execute(() =>
      [...document.querySelectorAll('[data-testid="repo-tab"]')].map(
        (tab) => tab.dataset.path,
      ),
    );
  // Records every label the loading card shows from now on.
  const watchOverlay = (browser) =>
    browser.execute(() => {
      window.__overlayLabels = [];
      new MutationObserver(() => {
        const label = document.querySelector('[data-testid="loading-label"]');
        if (label) window.__overlayLabels.push(label.textContent.trim());
      }).observe(document.body, { childList: true, subtree: true });
    });
  const overlayLabels = (browser) =>
    browser.execute(() => window.__overlayLabels ?? []);
  const toDashboard = async (browser) => {
    await click(browser, '[data-testid="view-management"]');
    await waitFor("the dashboard", () =>
      exists(browser, '[data-testid="dashboard-clone"]'),
    );
  };
  const openClone = async (browser) => {
    await toDashboard(browser);
    await click(browser, '[data-testid="dashboard-clone"]');
    await waitFor("the clone dialog", () =>
      exists(browser, '[data-testid="clone-dialog"]'),
    );
  };
  // A reload restores the last session's repository; the checks go on once
  // it is shown.
  const reload = async (browser) => {
    await browser.refresh();
    await waitForMainWindow(browser);
    await waitFor("the session's repository", () =>
      exists(browser, '[data-testid="summary-path"]'),
    );
  };
  const cloneGone = (browser) =>
    browser.execute(() => !document.querySelector('[data-testid="clone-dialog"]'));

  let browser;
  browser = await session([]);
  await waitForMainWindow(browser);
  await waitFor("the dashboard", () =>
    exists(browser, '[data-testid="dashboard-clone"]'),
  );

  // By URL from a local bare repository; the parent comes from the chooser.
  await openClone(browser);
  assert.equal(
    await textOf(browser, '[data-testid="clone-source-name"]'),
    "URL",
  );
  await fill(browser, '[data-testid="clone-url"]', `${bare}/`);
  assert.equal(
    await browser.execute(
      () => document.querySelector('[data-testid="clone-name"]').value,
    ),
    "app",
    "the name follows the URL",
  );
  assert.ok(
    await browser.execute(
      () => document.querySelector('[data-testid="clone-submit"]').disabled,
    ),
    "no parent yet",
  );
  screenshotScreen("60-clone-dialog-url");
  await click(browser, '[data-testid="clone-browse"]');
  await chooseInNativeDialog(
    env,
    "Select clone destination",
    parent,
    async () =>
      (await browser.execute(
        () => document.querySelector('[data-testid="clone-parent"]').value,
      )) === parent,
  );
  await watchOverlay(browser);
  await click(browser, '[data-testid="clone-submit"]');
  const plainClone = join(parent, "app");
  await waitFor("the clone to open", async () =>
    (await shownPath(browser)) === plainClone,
  );
  assert.ok(await cloneGone(browser), "the dialog closed");
  assert.ok(
    (await overlayLabels(browser)).includes("Cloning repository…"),
    "the loading card said Cloning repository",
  );
  assert.deepEqual(await tabs(browser), [plainClone]);
  assert.equal(git(env, plainClone, "rev-list", "--count", "HEAD").trim(), "4");
  screenshotScreen("61-clone-opened");

  // Shallow, depth 1.
  // (git ignores the depth of a clone from a plain path, so file://.)
  await openClone(browser);
  await fill(browser, '[data-testid="clone-url"]', `file://${bare}`);
  await fill(browser, '[data-testid="clone-parent"]', parent);
  await fill(browser, '[data-testid="clone-name"]', "shallow");
  await tick(browser, '[data-testid="clone-shallow"]');
  await waitFor("the shallow fields", () =>
    exists(browser, '[data-testid="clone-depth"]'),
  );
  await fill(browser, '[data-testid="clone-depth"]', "0");
  assert.ok(
    await browser.execute(
      () => document.querySelector('[data-testid="clone-submit"]').disabled,
    ),
    "depth 0 keeps Clone disabled",
  );
  await fill(browser, '[data-testid="clone-depth"]', "1");
  screenshotScreen("62-clone-shallow-options");
  await click(browser, '[data-testid="clone-submit"]');
  const shallow = join(parent, "shallow");
  await waitFor("the shallow clone", async () =>
    (await shownPath(browser)) === shallow,
  );
  assert.equal(git(env, shallow, "rev-list", "--count", "HEAD").trim(), "1");

  // Sparse, two paths (one given twice, with blanks and an empty line).
  await openClone(browser);
  await fill(browser, '[data-testid="clone-url"]', `file://${bare}`);
  await fill(browser, '[data-testid="clone-parent"]', parent);
  await fill(browser, '[data-testid="clone-name"]', "sparse");
  await tick(browser, '[data-testid="clone-sparse"]');
  await waitFor("the sparse fields", () =>
    exists(browser, '[data-testid="clone-paths"]'),
  );
  await fill(browser, '[data-testid="clone-paths"]', "src/\n  src/ \n\ndocs");
  await click(browser, '[data-testid="clone-submit"]');
  const sparse = join(parent, "sparse");
  await waitFor("the sparse clone", async () =>
    (await shownPath(browser)) === sparse,
  );
  assert.ok(existsSync(join(sparse, "src", "main.c")), "src checked out");
  assert.ok(existsSync(join(sparse, "docs", "guide.md")), "docs checked out");
  assert.ok(!existsSync(join(sparse, "tests")), "tests left out");

  // Refused by the authenticated stand-in: the sign-in dialog, then a retry.
  await openClone(browser);
  await fill(
    browser,
    '[data-testid="clone-url"]',
    `https://${base}/team/app.git`,
  );
  await fill(browser, '[data-testid="clone-parent"]', parent);
  await fill(browser, '[data-testid="clone-name"]', "signed");
  await click(browser, '[data-testid="clone-submit"]');
  await waitFor("the sign-in dialog", () =>
    exists(browser, '[data-testid="credential-dialog"]'),
  );
  screenshotScreen("63-clone-sign-in");
  await fill(browser, '[data-testid="credential-username"]', "alice");
  await fill(browser, '[data-testid="credential-secret"]', "s3cret");
  await click(browser, '[data-testid="credential-submit"]');
  const signed = join(parent, "signed");
  await waitFor("the signed-in clone", async () =>
    (await shownPath(browser)) === signed,
  );
  assert.ok(
    !(await exists(browser, '[data-testid="credential-dialog"]')),
    "the sign-in dialog closed",
  );
  assert.ok(
    server.seen.some((entry) => entry.pair === "alice:s3cret"),
    "the entered credential went along",
  );

  // A Gitea-shaped account: its list, and its token without asking.
  await browser.execute((base) => {
    localStorage.setItem(
      "pelvark.integrations.v1",
      JSON.stringify({
        providers: {
          gitea: {
            enabled: true,
            tokenStored: true,
            baseUrl: `http://${base}`,
            username: "robot",
          },
        },
      }),
    );
  }, base);
  assert.ok(
    "value" in
      (await invoke(browser, "cred_save", {
        key: "integration:gitea",
        username: "robot",
        password: "tok-123",
        mode: "token",
      })),
  );
  await reload(browser);
  await openClone(browser);
  await click(browser, '[data-testid="clone-tab-gitea"]');
  await waitFor("the account's repositories", async () =>
    (
      await browser.execute(
        () =>
          document.querySelectorAll('[data-testid="clone-repository"]').length,
      )
    ) === 2,
  );
  const listed = await textOf(browser, '[data-testid="clone-list"]');
  assert.match(listed, /org/);
  assert.match(listed, /Build tools/);
  assert.match(listed, /Private/);
  await fill(browser, '[data-testid="clone-search"]', "build");
  await waitFor("the search to filter", async () =>
    (
      await browser.execute(
        () =>
          document.querySelectorAll('[data-testid="clone-repository"]').length,
      )
    ) === 1,
  );
  await click(browser, '[data-testid="clone-repository"]');
  assert.match(
    await textOf(browser, '[data-testid="clone-selected"]'),
    /org\/tool/,
  );
  await fill(browser, '[data-testid="clone-parent"]', parent);
  await browser.execute(() => (document.documentElement.dataset.theme = "dark"));
  await sleep(600);
  screenshotScreen("64-clone-integration-list-dark");
  await browser.execute(() => (document.documentElement.dataset.theme = "light"));
  await click(browser, '[data-testid="clone-submit"]');
  const tool = join(parent, "tool");
  await waitFor("the integration clone", async () =>
    (await shownPath(browser)) === tool,
  );
  assert.ok(
    !(await exists(browser, '[data-testid="credential-dialog"]')),
    "not asked",
  );
  assert.ok(
    server.seen.some(
      (entry) =>
        entry.pair === "robot:tok-123" && entry.url.startsWith("/org/tool"),
    ),
    "the token went along",
  );

  // Initialise a folder: it opens as a tab.
  const fresh = join(sandbox, "fresh", "project");
  await toDashboard(browser);
  await click(browser, '[data-testid="dashboard-init"]');
  await waitFor("the init dialog", () =>
    exists(browser, '[data-testid="init-dialog"]'),
  );
  assert.match(
    await textOf(browser, '[data-testid="init-dialog"]'),
    /Quarn will create a new Git repository in this folder\. Existing files will remain unchanged\./,
  );
  await fill(browser, '[data-testid="init-path"]', fresh);
  await fill(browser, '[data-testid="init-branch"]', "trunk");
  screenshotScreen("65-init-dialog");
  await click(browser, '[data-testid="init-submit"]');
  await waitFor("the new repository to open", async () =>
    (await shownPath(browser)) === fresh,
  );
  assert.ok((await tabs(browser)).includes(fresh));
  assert.equal(
    git(env, fresh, "symbolic-ref", "--short", "HEAD").trim(),
    "trunk",
  );
  // Its history, still without commits, says where the first one will show.
  await waitFor("the empty history", () =>
    exists(browser, '[data-testid="history-empty"]'),
  );
  assert.equal(
    await textOf(browser, '[data-testid="history-empty"]'),
    "No commits returned. The first commit on this branch will show here.",
  );
  screenshotScreen("65b-init-empty-history");

  // German and light: the clone dialog and the init dialog.
  await browser.execute(() => {
    localStorage.setItem("pelvark.language.v1", "de");
    localStorage.setItem("pelvark.theme.v1", "light");
  });
  await reload(browser);
  await openClone(browser);
  await click(browser, '[data-testid="clone-tab-gitea"]');
  await waitFor("the list", () =>
    exists(browser, '[data-testid="clone-repository"]'),
  );
  await tick(browser, '[data-testid="clone-shallow"]');
  await tick(browser, '[data-testid="clone-sparse"]');
  await sleep(300);
  screenshotScreen("66-clone-dialog-german-light");
  await browser.keys(["Escape"]);
  await waitFor("the dialog to close", () => cloneGone(browser));
  await click(browser, '[data-testid="dashboard-init"]');
  await waitFor("the init dialog", () =>
    exists(browser, '[data-testid="init-dialog"]'),
  );
  assert.match(
    await textOf(browser, '[data-testid="init-dialog"]'),
    /Quarn richtet in diesem Ordner ein neues Git-Repository ein\./,
  );
  screenshotScreen("67-init-dialog-german-light");
  console.log("e2e clone: all checks passed");
}, { keyring: true });
