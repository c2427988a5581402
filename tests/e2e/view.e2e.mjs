// The repository view at 1200 × 800 in the real program: a history shown
// for one branch among many grows by a page of shown rows per "Load older
// commits" and by a flick to its end; with every sidebar section open the
// files stay reachable; and in German the views hold no English text but
// the words that are English in both languages.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  clickText,
  clickWhenReady,
  contextClickWhenReady,
  englishIn,
  exists,
  git,
  importRepository,
  initRepository,
  runE2E,
  screenshotScreen,
  sleep,
  textOf,
  waitFor,
  waitForMainWindow,
} from "./support.mjs";

await runE2E("view", async ({ sandbox, env, session }) => {
  const TOPICS = 12;
  const COMMITS = 1400;
  // Every LONELY-th commit is on the checked-out branch; the others are on
  // TOPICS topic branches, so each page of the whole history holds a few of
  // its commits.
  const LONELY = 7;
  const PAGE = 50;

  function makeRepository(name) {
    const path = join(sandbox, name);
    importRepository(env, path, ["Ada Lovelace", "ada@example.com"], (commit) => {
      const tips = {};
      const onBranch = (branch, message, file) => {
        const from = tips[branch] ?? tips.main;
        tips[branch] = commit(
          `refs/heads/${branch}`,
          message,
          [[file, `${message}\n`]],
          from ? [`from :${from}`] : [],
        );
      };
      onBranch("main", "root", "README.md");
      for (let n = 1; n <= COMMITS; n++) {
        if (n % LONELY === 0) onBranch("lonely", `lonely ${n}`, "src/lonely.txt");
        else
          onBranch(`topic-${n % TOPICS}`, `topic ${n}`, `src/t${n % TOPICS}.txt`);
      }
    });
    git(env, path, "checkout", "-q", "lonely");
    for (let n = 1; n <= 8; n++) git(env, path, "tag", `v0.${n}`, `topic-${n}`);
    for (let n = 1; n <= 3; n++) {
      writeFileSync(join(path, "src/lonely.txt"), `stash ${n}\n`);
      git(env, path, "stash", "push", "-q", "-m", `work in progress ${n}`);
    }
    git(env, path, "worktree", "add", "-q", join(sandbox, "side"), "topic-1");
    mkdirSync(join(path, "docs/deep"), { recursive: true });
    for (let n = 1; n <= 30; n++)
      writeFileSync(join(path, `docs/deep/page-${n}.md`), `page ${n}\n`);
    writeFileSync(join(path, "src/lonely.txt"), "changed\n");
    return path;
  }

  // Words English in both languages in one view only, each where a view
  // says so.
  const ENGLISH_IN_VIEW = {
    search: [
      ["global", "the global search dialog is English in both languages"],
      ["search", "the global search dialog"],
      ["find", "the global search dialog"],
      ["where", "the global search dialog"],
      ["introduced", "the global search dialog"],
      ["case", "the global search dialog"],
      ["complete", "the global search dialog"],
      ["added", "the global search dialog"],
      ["string", "the global search dialog"],
      ["paste", "the global search dialog"],
      ["function", "the global search dialog"],
    ],
    palette: [["settings", "palette: AI Settings is the same in German"]],
    dashboard: [
      ["open", "dashboard: the category Open"],
      ["recent", "dashboard: the category Recent"],
    ],
    clone: [["clone", "clone dialog: Shallow Clone, the Git term"]],
    "branch from commit": [
      ["new", "the branch-from-commit dialog is English in both languages"],
      ["create", "the branch-from-commit dialog"],
      ["cancel", "the branch-from-commit dialog"],
    ],
  };
  const DIALOG = 'dialog[open], [role="dialog"]';

  const historyCount = async (browser) => {
    const text = await textOf(browser, '[data-testid="history-count"]');
    return { shown: parseInt(text, 10), more: text.endsWith("+") };
  };

  const settled = (browser) =>
    browser.execute(
      () =>
        !document.querySelector('[data-testid="load-more-row"] [role="status"]'),
    );

  async function atDefaultSize(browser) {
    await browser.setWindowSize(1200, 800);
    await waitFor("the window at 1200 × 800", () =>
      browser.execute(() => window.innerWidth === 1200),
    );
  }

  const repository = makeRepository("many branches");

  // A repository whose merge of "theirs" stopped on a conflict in notes.txt.
  function makeMerging(name) {
    const path = join(sandbox, name);
    initRepository(env, path, ["Ada Lovelace", "ada@example.com"]);
    writeFileSync(join(path, "notes.txt"), "base\n");
    git(env, path, "add", ".");
    git(env, path, "commit", "-q", "-m", "base");
    git(env, path, "checkout", "-q", "-b", "theirs");
    writeFileSync(join(path, "notes.txt"), "theirs\n");
    git(env, path, "commit", "-q", "-am", "theirs");
    git(env, path, "checkout", "-q", "main");
    writeFileSync(join(path, "notes.txt"), "ours\n");
    git(env, path, "commit", "-q", "-am", "ours");
    try {
      git(env, path, "merge", "-q", "theirs");
    } catch {
      // The conflict is the point.
    }
    return path;
  }
  const merging = makeMerging("merging");
  const own = new Set([
    "lonely",
    "topic",
    "ada",
    "lovelace",
    "readme",
    "docs",
    "deep",
    "page",
    "side",
    "stash",
    "work",
    "progress",
    "src",
    "main",
    "many",
    "branches",
    "notes",
    "theirs",
    "ours",
    "base",
    "merging",
    "root",
    "example",
  ]);
  // Opens a folded section of the sidebar by its title.
  const openSection = async (id) => {
    const folded = await browser.execute(
      (id) =>
        document.querySelector(`[data-testid="section-${id}"]`)?.dataset
          .folded === "true",
      id,
    );
    if (!folded) return;
    await clickWhenReady(browser, `#section-${id}-title`);
    await waitFor(`the ${id} section open`, () =>
      browser.execute(
        (id) =>
          document.querySelector(`[data-testid="section-${id}"]`)?.dataset
            .folded === "false",
        id,
      ),
    );
  };
  let browser;
  browser = await session([repository]);
  await waitForMainWindow(browser);
  await atDefaultSize(browser);
  await waitFor("the first history page", async () => {
    const { shown } = await historyCount(browser);
    return shown > 0 && (await settled(browser));
  });

  // One branch among many: each page of the history holds a few of its
  // commits, yet the first screen comes with a page of shown rows, and
  // scrolling down to "Load older commits" adds another before it can be
  // pressed (the list loads ahead near its end).
  const first = await historyCount(browser);
  assert.ok(
    first.more && first.shown >= PAGE,
    `a page of shown rows (${first.shown})`,
  );
  await browser.execute(() =>
    document
      .querySelector('[data-testid="load-more-row"]')
      .scrollIntoView({ block: "end" }),
  );
  await waitFor("a page of shown rows more", async () => {
    const now = await historyCount(browser);
    return now.shown >= first.shown + PAGE && (await settled(browser));
  });
  const second = await historyCount(browser);
  screenshotScreen("60-view-history-paged-light");

  // A flick to the end loads ahead: the list has grown by a page before
  // the view stands at its end.
  await browser.execute(() => {
    const list = document.querySelector('[data-testid="history-list"]');
    list.scrollTop = list.scrollHeight;
  });
  await waitFor("the flick to load ahead", async () => {
    const now = await historyCount(browser);
    return now.shown >= second.shown + PAGE && (await settled(browser));
  });
  const ahead = await browser.execute(() => {
    const list = document.querySelector('[data-testid="history-list"]');
    return list.scrollHeight - list.scrollTop - list.clientHeight;
  });
  assert.ok(ahead > 0, `rows wait below the view after the flick (${ahead})`);

  // Every sidebar section open: the files keep their room.
  for (const id of ["tags", "stash"]) await openSection(id);
  await sleep(300);
  const files = await browser.execute(() => {
    const sidebar = document.querySelector('[data-testid="sidebar"]');
    const section = document.querySelector('[data-testid="section-explorer"]');
    section.scrollIntoView({ block: "end" });
    const outer = sidebar.getBoundingClientRect();
    const box = section.getBoundingClientRect();
    return {
      folded: [
        ...document.querySelectorAll(
          '[data-testid^="section-"][data-folded="true"]',
        ),
      ].length,
      top: box.top - outer.top,
      bottom: outer.bottom - box.bottom,
      height: box.height,
    };
  });
  assert.equal(files.folded, 0, "every section is open");
  assert.ok(
    files.top >= 0 && files.bottom >= -1,
    `files inside the sidebar (${JSON.stringify(files)})`,
  );
  assert.ok(
    files.height >= 140,
    `files keep at least their minimum (${files.height})`,
  );
  screenshotScreen("61-view-sidebar-open-light");
  await browser.execute(() => {
    document.documentElement.dataset.theme = "dark";
  });
  await sleep(300);
  screenshotScreen("62-view-sidebar-open-dark");

  // German: every view the end-to-end flows open, in this repository and
  // in one stopped in a merge.
  await browser.execute(() => {
    localStorage.setItem("pelvark.language.v1", "de");
    localStorage.setItem("pelvark.theme.v1", "light");
  });
  await browser.deleteSession();
  browser = await session([repository]);
  await waitForMainWindow(browser);
  await atDefaultSize(browser);
  await waitFor("the German history", async () =>
    (await textOf(browser, '[data-testid="history-panel"]'))?.includes(
      "Ältere Commits laden",
    ),
  );
  const leftOver = {};
  const shot = (name) =>
    screenshotScreen(`64-view-german-${name.replace(/ /g, "-")}`);
  const scan = async (name, selector) => {
    const words = await englishIn(browser, selector, {
      own,
      allow: ENGLISH_IN_VIEW[name] ?? [],
    });
    if (words.length > 0) leftOver[name] = words;
    console.log(`german scan: ${name}: ${words.join("; ") || "clean"}`);
  };
  // Opens a dialog (or menu) by `run`, scans it and closes it with Escape.
  const scanOpened = async (name, run, selector = DIALOG, close = null) => {
    await run();
    await waitFor(`the ${name}`, () => exists(browser, selector));
    await sleep(500);
    await scan(name, selector);
    shot(name);
    if (close) await close();
    else await browser.keys(["Escape"]);
    await waitFor(
      `the ${name} to close`,
      async () => !(await exists(browser, selector)),
    );
  };
  const palette = (action) => async () => {
    await browser.keys(["Control", "k"]);
    await waitFor("the palette", () =>
      exists(browser, '[data-testid="command-palette"]'),
    );
    await clickWhenReady(
      browser,
      `[data-testid="command-palette-item"][data-id="${action}"]`,
    );
  };
  const click = (selector) => () => clickWhenReady(browser, selector);

  await scan("repository view");
  screenshotScreen("63-view-german-light");
  await scanOpened(
    "palette",
    () => browser.keys(["Control", "k"]),
    '[data-testid="command-palette"]',
  );
  for (const action of [
    "worktrees",
    "sync",
    "compare",
    "rebase",
    "reflog",
    "search",
    "bisect",
    "help",
  ])
    await scanOpened(action, palette(action));
  // The settings pages.
  for (const page of ["general", "tools", "ai", "integrations"])
    await scanOpened(
      `settings-${page}`,
      async () => {
        await palette("settings")();
        await waitFor("the settings", () =>
          exists(browser, `[data-testid="settings-page-${page}"]`),
        );
        await click(`[data-testid="settings-page-${page}"]`)();
      },
      DIALOG,
      click('[data-testid="settings-cancel"]'),
    );
  // The explorer's menu, and file history and blame from it.
  const explorerMenu = async (path = "README.md") => {
    assert.ok(
      await contextClickWhenReady(
        browser,
        `[data-testid="explorer-row"][data-path="${path}"]`,
      ),
      `the explorer row of ${path}`,
    );
    await waitFor("the explorer menu", () =>
      exists(browser, '[data-testid="explorer-menu"]'),
    );
  };
  await scanOpened(
    "explorer menu",
    explorerMenu,
    '[data-testid="explorer-menu"]',
  );
  for (const action of ["history", "blame"])
    await scanOpened(`file ${action}`, async () => {
      await explorerMenu();
      await click(`[data-testid="explorer-menu-${action}"]`)();
    });
  // A branch's menu and the merge dialog it opens; a commit's menu.
  const branchMenu = () =>
    clickWhenReady(
      browser,
      '[data-testid="branch-row"][data-branch="topic-1"] [data-testid="branch-actions"]',
    );
  await scanOpened("branch menu", branchMenu, '[data-testid="branch-menu"]');
  await scanOpened("merge", async () => {
    await branchMenu();
    await clickText(
      browser,
      '[data-testid="branch-menu"] button',
      "In aktuellen Branch mergen",
    );
  });
  await scanOpened(
    "commit menu",
    click('[data-testid="commit-menu-button"]'),
    '[data-testid="commit-menu"]',
  );
  await scanOpened("branch from commit", async () => {
    await click('[data-testid="commit-menu-button"]')();
    await waitFor("the commit menu", () =>
      exists(browser, '[data-testid="menu-branch"]'),
    );
    await click('[data-testid="menu-branch"]')();
  });
  // The changes' menu and the confirmations of discarding and of dropping
  // a stash (each cancelled).
  await scanOpened(
    "changes menu",
    () => contextClickWhenReady(browser, '[data-testid="change-row"]'),
    '[data-testid="changes-menu"]',
  );
  const confirm = '[data-testid="confirm-dialog"]';
  await scanOpened(
    "discard all",
    click('[data-testid="discard-all"]'),
    confirm,
  );
  await scanOpened("stash drop", click('[data-testid="stash-drop"]'), confirm);
  // The tags and stashes sections (opened), a tag's menu, and the
  // terminal panel.
  for (const id of ["tags", "stash"]) {
    await openSection(id);
    await waitFor(`the ${id} rows`, () =>
      exists(browser, `[data-testid="${id === "tags" ? "tag" : id}-row"]`),
    );
    await scan(`${id} section`, `[data-testid="section-${id}"]`);
  }
  await scanOpened(
    "tag menu",
    () => contextClickWhenReady(browser, '[data-testid="tag-row"]'),
    '[data-testid="tag-menu"]',
  );
  await scanOpened(
    "terminal",
    click('[data-testid="terminal-toggle"]'),
    '[data-testid="terminal-dock"]',
    click('[data-testid="terminal-toggle"]'),
  );
  // The LFS dialog from the sync menu, and the submodules dialog.
  await scanOpened("lfs", async () => {
    await click('[data-testid="toolbar-sync-options"]')();
    await waitFor("the sync menu", () =>
      exists(browser, '[data-testid="sync-lfs"]'),
    );
    await click('[data-testid="sync-lfs"]')();
  });
  await scanOpened("submodules", click('[data-testid="toolbar-submodules"]'));
  // The line-patch dialog: lines of the changed file restored from its
  // last commit, by file history's comparison.
  await scanOpened(
    "line patch",
    async () => {
      const lonely =
        '[data-testid="explorer-row"][data-path="src/lonely.txt"]';
      if (!(await exists(browser, lonely)))
        await clickWhenReady(
          browser,
          '[data-testid="explorer-row"][data-path="src"] [data-testid="explorer-toggle"]',
        );
      await waitFor("the src folder open", () => exists(browser, lonely));
      await explorerMenu("src/lonely.txt");
      await click('[data-testid="explorer-menu-history"]')();
      await clickWhenReady(browser, '[data-testid="file-history-diff"]');
      await clickWhenReady(browser, '[data-testid="restore-lines"]');
    },
    '[data-testid="line-patch-dialog"]',
  );
  // The line-patch dialog has closed; the comparison below it and then the
  // file history below that close each on an Escape of its own.
  await browser.keys(["Escape"]);
  await waitFor(
    "the comparison to close",
    async () => !(await exists(browser, '[data-testid="compare-dialog"]')),
  );
  await browser.keys(["Escape"]);
  await waitFor(
    "the file history to close",
    async () => !(await exists(browser, DIALOG)),
  );
  // The dashboard with its clone and init dialogs.
  await click('[data-testid="view-management"]')();
  await waitFor("the dashboard", () =>
    exists(browser, '[data-testid="dashboard"]'),
  );
  await sleep(500);
  await scan("dashboard");
  shot("dashboard");
  await scanOpened("clone", click('[data-testid="dashboard-clone"]'));
  await scanOpened("init", click('[data-testid="dashboard-init"]'));
  await browser.execute(() => {
    document.documentElement.dataset.theme = "dark";
  });
  await sleep(300);
  screenshotScreen("65-view-german-dark");

  // A merge stopped on a conflict: the view with its banner, the commit
  // panel's reason, and the resolver.
  await browser.deleteSession();
  browser = await session([merging]);
  await waitForMainWindow(browser);
  await atDefaultSize(browser);
  await waitFor("the merge banner", () =>
    exists(browser, '[data-testid="merge-banner"]'),
  );
  await sleep(500);
  await scan("merging repository view");
  shot("merging");
  await scanOpened("resolver", click('[data-testid="merge-resolve"]'));
  await browser.execute(() => {
    document.documentElement.dataset.theme = "dark";
  });
  await sleep(300);
  shot("merging-dark");

  // The same view and the explorer's menu in English, in both themes.
  await browser.execute(() =>
    localStorage.setItem("pelvark.language.v1", "en"),
  );
  await browser.deleteSession();
  browser = await session([merging]);
  await waitForMainWindow(browser);
  await atDefaultSize(browser);
  await waitFor("the merge banner", () =>
    exists(browser, '[data-testid="merge-banner"]'),
  );
  await sleep(500);
  screenshotScreen("66-view-english-merging-light");
  await explorerMenu("notes.txt");
  await sleep(300);
  screenshotScreen("67-view-english-explorer-menu-light");
  await browser.execute(() => {
    document.documentElement.dataset.theme = "dark";
  });
  await sleep(300);
  screenshotScreen("68-view-english-explorer-menu-dark");
  await browser.keys(["Escape"]);
  assert.deepEqual(leftOver, {}, "English text in the German views");
}, { failureShot: "69-view-failure" });
