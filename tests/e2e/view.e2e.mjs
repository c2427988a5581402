// The repository view at 1200 × 800 in the real program: a history shown
// for one branch among many grows by a page of shown rows per "Load older
// commits" and by a flick to its end; with every sidebar section open the
// files stay reachable; and in German the views hold no English text but
// the words that are English in both languages.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  git,
  exists,
  importRepository,
  initRepository,
  scriptContextMenu,
  makeSandbox,
  root,
  screenshotScreen,
  scriptClick,
  sleep,
  startDriver,
  textOf,
  waitFor,
  waitForMainWindow,
} from "./support.mjs";

const { sandbox, env, remove } = makeSandbox("view-e2e");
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

// Words the interface has in English where it also has a German text:
// the English sides of its text pairs, less every word its German sides
// use (branch, commit, push and their kind are German too).
function englishWords() {
  const sources = [];
  const walk = (folder) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const path = join(folder, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (
        /\.(ts|svelte)$/.test(entry.name) &&
        !/\.spec\.ts$/.test(entry.name) &&
        !path.includes("handbook")
      )
        sources.push(readFileSync(path, "utf8"));
    }
  };
  walk(join(root, "ui/src"));
  const literal = String.raw`(?:'((?:[^'\\\n]|\\.)*)'|"((?:[^"\\\n]|\\.)*)")`;
  const patterns = [
    new RegExp(String.raw`en: ${literal},\s*de: ${literal}`, "g"),
    new RegExp(String.raw`\[\s*${literal},\s*${literal},?\s*\]`, "g"),
    new RegExp(
      String.raw`(?:\bpick\(\s*\w+,|\bt\(|\bde\(|\btext\()\s*${literal},\s*${literal}\s*\)`,
      "g",
    ),
  ];
  const english = new Set();
  const german = new Set();
  const words = (text) => text.toLowerCase().match(/[a-zäöüß]{3,}/g) ?? [];
  for (const source of sources)
    for (const pattern of patterns)
      for (const [, en1, en2, de1, de2] of source.matchAll(pattern)) {
        const en = en1 ?? en2;
        const de = de1 ?? de2;
        if (en === de) continue;
        for (const word of words(en.replace(/\{\w+\}/g, ""))) english.add(word);
        for (const word of words(de.replace(/\{\w+\}/g, ""))) german.add(word);
      }
  // The shell's texts are two tables, the German one below the English.
  const shell = readFileSync(
    join(root, "ui/src/lib/texts/shellTexts.ts"),
    "utf8",
  );
  const [enTable, deTable] = shell.split(/\nconst de\b/);
  for (const [table, into] of [
    [enTable, english],
    [deTable, german],
  ])
    for (const [, text] of table.matchAll(
      /^\s*'[\w.]+': '((?:[^'\\]|\\.)*)',$/gm,
    ))
      for (const word of words(text.replace(/\{\w+\}/g, ""))) into.add(word);
  for (const word of german) english.delete(word);
  return english;
}

// Words shown in English in both languages, each where a view says so:
// product and tool names, the navigation, busy labels, the state banners,
// the status bar's health, the worktree cards, the merge and pull choices,
// the palette's git commands, the overview strip of a comparison.
const ENGLISH_ONLY = [
  ["quarn", "the product"],
  ["dashboard", "main navigation"],
  ["repositories", "main navigation"],
  ["working", "status bar: Working tree clean"],
  ["tree", "status bar: Working tree clean"],
  ["clean", "status bar and worktree cards"],
  ["changed", "status bar: {n} changed files; worktree cards: {n} changed"],
  ["file", "status bar: {n} changed file"],
  ["files", "status bar: {n} changed files"],
  ["fast", "Fast-forward only, No fast-forward"],
  ["forward", "Fast-forward only, No fast-forward"],
  ["only", "Fast-forward only"],
  ["interactive", "palette: Interactive Rebase"],
  ["bisect", "palette: Git Bisect"],
  ["jump", "compare overview: Jump to change"],
  ["drag", "section handles: Drag to move the border"],
  ["move", "section handles: Drag to move the border"],
  ["border", "section handles: Drag to move the border"],
  ["the", "section handles: Drag to move the border"],
  ["double", "section handles: double-click to reset"],
  ["click", "section handles: double-click to reset"],
  ["reset", "section handles: double-click to reset"],
  ["fetch", "Fetch, Pull and Push are the same in German"],
  ["minimize", "window controls"],
  ["maximize", "window controls"],
  ["restore", "window controls"],
  ["close", "window controls"],
  ["compare", "the product name Beyond Compare"],
  ["system", "German as well"],
  ["auto", "German as well"],
  ["start", "German as well (der Start)"],
];
const ALLOWED = new Set(ENGLISH_ONLY.map(([word]) => word));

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

// Every visible text of the page (or of one element), with the visible
// elements' placeholders, titles and accessible names.
const shownTexts = (browser, selector) =>
  browser.execute((selector) => {
    const top = selector ? document.querySelector(selector) : document.body;
    if (!top) return [];
    const shown = (element) => {
      const box = element.getBoundingClientRect();
      if (box.width === 0 || box.height === 0) return false;
      const style = getComputedStyle(element);
      return style.visibility !== "hidden" && style.display !== "none";
    };
    const texts = [];
    const walker = document.createTreeWalker(top, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent.trim();
      const parent = node.parentElement;
      if (
        !text ||
        !parent ||
        parent.closest("script, style, pre, code, .font-mono")
      )
        continue;
      if (
        parent.closest(
          '[data-testid="commit-summary"], [data-testid="file-list"], [data-testid="changes-lanes"], [data-testid="branch-chip"]',
        )
      )
        continue;
      if (shown(parent) && !text.startsWith("/"))
        texts.push(
          `${text} [${parent.closest("[data-testid]")?.dataset.testid ?? ""}]`,
        );
    }
    for (const element of top.querySelectorAll(
      "[placeholder], [title], [aria-label]",
    ))
      if (shown(element))
        for (const name of ["placeholder", "title", "aria-label"]) {
          const value = element.getAttribute(name);
          if (value && !value.startsWith("/"))
            texts.push(
              `${value} [${element.closest("[data-testid]")?.dataset.testid ?? ""}]`,
            );
        }
    return texts;
  }, selector);

// The English words of the shown texts, less the repository's own names.
async function englishIn(browser, selector, english, own, view) {
  const here = new Set((ENGLISH_IN_VIEW[view] ?? []).map(([word]) => word));
  const found = new Map();
  for (const shownText of await shownTexts(browser, selector)) {
    // A git command line (the handbook's copy buttons) is not a text.
    const text = shownText
      .slice(0, shownText.lastIndexOf(" ["))
      .replace(/\bgit\s.*$/s, "");
    for (const word of text.toLowerCase().match(/[a-zäöüß]{3,}/g) ?? [])
      if (
        english.has(word) &&
        !ALLOWED.has(word) &&
        !here.has(word) &&
        !own.has(word)
      )
        found.set(word, shownText);
  }
  return [...found].map(([word, text]) => `${word} (in "${text}")`);
}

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
const english = englishWords();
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
const driver = await startDriver(env);
let browser;
let failed = false;
try {
  browser = await driver.session([repository]);
  await waitForMainWindow(browser);
  await atDefaultSize(browser);
  await waitFor("the first history page", async () => {
    const { shown } = await historyCount(browser);
    return shown > 0 && (await settled(browser));
  });

  // One branch among many: each page of the history holds a few of its
  // commits, yet the first screen comes with a page of shown rows, and each
  // click on "Load older commits" adds another.
  const first = await historyCount(browser);
  assert.ok(
    first.more && first.shown >= PAGE,
    `a page of shown rows (${first.shown})`,
  );
  assert.ok(await scriptClick(browser, '[data-testid="load-older"]'));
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
  for (const id of ["tags", "stash"])
    await browser.execute((id) => {
      const section = document.querySelector(`[data-testid="section-${id}"]`);
      if (section?.dataset.folded === "true")
        document.getElementById(`section-${id}-title`).click();
    }, id);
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
  browser = await driver.session([repository]);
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
    const words = await englishIn(browser, selector, english, own, name);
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
    await waitFor(`the ${name} to close`, async () => {
      if (!(await exists(browser, selector))) return true;
      await browser.keys(["Escape"]);
      return false;
    });
    await sleep(200);
  };
  const palette = (action) => async () => {
    await browser.keys(["Control", "k"]);
    await waitFor("the palette", () =>
      exists(browser, '[data-testid="command-palette"]'),
    );
    assert.ok(
      await scriptClick(
        browser,
        `[data-testid="command-palette-item"][data-id="${action}"]`,
      ),
      action,
    );
  };
  const click = (selector) => async () =>
    assert.ok(await scriptClick(browser, selector), selector);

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
  // The settings pages but the hosting accounts.
  for (const page of ["general", "tools", "ai"])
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
      await scriptContextMenu(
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
  const branchMenu = async () => {
    await waitFor("the branch menu", () =>
      browser.execute(() => {
        if (document.querySelector('[data-testid="branch-menu"]')) return true;
        document
          .querySelector('[data-testid="branch-row"][data-branch="topic-1"]')
          ?.querySelector('[data-testid="branch-actions"]')
          ?.click();
        return false;
      }),
    );
  };
  await scanOpened("branch menu", branchMenu, '[data-testid="branch-menu"]');
  await scanOpened("merge", async () => {
    await branchMenu();
    assert.ok(
      await browser.execute(() => {
        const entry = [
          ...document.querySelectorAll('[data-testid="branch-menu"] button'),
        ].find(
          (button) =>
            button.textContent.trim() === "In aktuellen Branch mergen",
        );
        entry?.click();
        return Boolean(entry);
      }),
      "the merge entry",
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
    () => scriptContextMenu(browser, '[data-testid="change-row"]'),
    '[data-testid="changes-menu"]',
  );
  const confirm = '[data-testid="confirm-dialog"]';
  await scanOpened(
    "discard all",
    click('[data-testid="discard-all"]'),
    confirm,
  );
  await scanOpened("stash drop", click('[data-testid="stash-drop"]'), confirm);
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
  browser = await driver.session([merging]);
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
  browser = await driver.session([merging]);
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
} catch (error) {
  failed = true;
  console.error(error);
  screenshotScreen("69-view-failure");
} finally {
  await browser?.deleteSession().catch(() => undefined);
  await driver.stop();
  remove();
}
process.exit(failed ? 1 : 0);
