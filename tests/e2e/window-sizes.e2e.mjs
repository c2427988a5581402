// The repository view at the smallest window (900 × 600) and at 1200 × 800,
// in English and German, in the real program: the changes lanes show their
// file names, "Discard all" and the commit button sit inside the window,
// the history's authors are whole at 1200 and end in an ellipsis where
// 900 px has no room for them, the graph column follows
// the lanes in view after a deep scroll, the branches keep their rows with
// tags and stashes open, the tag form leaves the tag list in view, the stash
// message's placeholder is whole, the history's rows keep their width
// from the first screen on while more commits load, and the docked terminal
// leaves the changes and the commit panel their room.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  clickWhenReady,
  exists,
  git,
  importRepository,
  runE2E,
  screenshotScreen,
  showTheme,
  sleep,
  waitFor,
  waitForMainWindow,
} from "./support.mjs";

const AUTHORS = [
  ["Ada Lovelace", "ada@example.com"],
  ["Maximiliane Featherstonehaugh-Wolkenstein", "max@example.com"],
  ["Bo", "bo@example.com"],
  ["Christopher Alexander Montgomery", "chris@example.com"],
];
const FEATURES = 4;
// The deep part of the history: "docs" beside main, two lanes.
const DEEP = 200;

await runE2E("window-sizes", async ({ sandbox, env, session }) => {
  // Older commits: main and a long-lived "docs" branch side by side. Newer:
  // four feature branches from one commit, merged one after another, then
  // docs merged: up to six lanes near the top, two deep down.
  const repository = join(sandbox, "layout");
  importRepository(env, repository, AUTHORS[0], (commit) => {
    const by = (n) => AUTHORS[n % AUTHORS.length];
    let main = commit("refs/heads/main", "root", [["README.md", "root\n"]]);
    let docs = null;
    for (let n = 1; n <= DEEP; n++) {
      main = commit(
        "refs/heads/main",
        `main work ${n}`,
        [["src/main.txt", `${n}\n`]],
        [`from :${main}`],
        by(n),
      );
      docs = commit(
        "refs/heads/docs",
        `docs page ${n}`,
        [[`docs/page-${n % 20}.md`, `${n}\n`]],
        [`from :${docs ?? main}`],
        by(n + 1),
      );
    }
    const base = main;
    // A branch "name-k" of `steps` commits from the base; answers its tip.
    const branch = (name, k, steps) => {
      let tip = base;
      for (let n = 1; n <= steps; n++)
        tip = commit(
          `refs/heads/${name}-${k}`,
          `${name} ${k} step ${n}`,
          [[`src/${name}-${k}.txt`, `${n}\n`]],
          [`from :${tip}`],
          by(k + n),
        );
      return tip;
    };
    const tips = [];
    for (let f = 1; f <= FEATURES; f++) tips.push(branch("feature", f, 4));
    for (const [index, tip] of tips.entries())
      main = commit(
        "refs/heads/main",
        `Merge feature ${index + 1}`,
        [],
        [`from :${main}`, `merge :${tip}`],
        by(index),
      );
    main = commit(
      "refs/heads/main",
      "Merge docs",
      [],
      [`from :${main}`, `merge :${docs}`],
      by(3),
    );
    // Newer work on branches the graph hides (it shows main): the first
    // page holds few of main's commits, and the first screen waits for
    // the pages that fill it.
    for (let t = 1; t <= 6; t++) branch("topic", t, 10);
  });
  git(env, repository, "checkout", "-q", "main");
  for (let n = 1; n <= 12; n++)
    git(env, repository, "tag", `v1.${n}.0`, `main~${n * 3}`);
  for (const name of ["release/2.0", "hotfix/login-timeout", "experiment"])
    git(env, repository, "branch", name, "main~8");
  const write = (file, text) => {
    mkdirSync(join(repository, file, ".."), { recursive: true });
    writeFileSync(join(repository, file), text);
  };
  for (let n = 1; n <= 3; n++) {
    write("src/main.txt", `stashed ${n}\n`);
    git(env, repository, "stash", "push", "-q", "-m", `work in progress ${n}`);
  }
  // Unstaged, untracked and staged changes with long names.
  write("src/main.txt", "changed\n");
  write("docs/page-3.md", "changed\n");
  write("src/components/repository-overview-panel.svelte", "new\n");
  write("src/logic/layout-allocation-helpers.ts", "new\n");
  write("src/feature-1.txt", "staged\n");
  write("docs/architecture-decision-record.md", "staged\n");
  git(
    env,
    repository,
    "add",
    "src/feature-1.txt",
    "docs/architecture-decision-record.md",
  );

  const failures = [];
  const check = (ok, what) => {
    if (!ok) failures.push(what);
    console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  };

  async function atSize(browser, width, height) {
    await browser.setWindowSize(width, height);
    await waitFor(`the window at ${width} × ${height}`, () =>
      browser.execute(
        (width, height) => innerWidth === width && innerHeight === height,
        width,
        height,
      ),
    );
    await sleep(400);
  }

  // Widths of the columns and of what must stay readable at this size.
  const measure = (browser) =>
    browser.execute(() => {
      const box = (element) => element?.getBoundingClientRect();
      const width = (selector) =>
        Math.round(box(document.querySelector(selector))?.width ?? -1);
      // Inside the window and not covered or scrolled away: the point at
      // its middle hits the element.
      const reachable = (selector) => {
        const element = document.querySelector(selector);
        if (!element) return { there: false };
        const rect = box(element);
        const inside =
          rect.left >= 0 &&
          rect.top >= 0 &&
          rect.right <= innerWidth &&
          rect.bottom <= innerHeight;
        const hit = document.elementFromPoint(
          rect.left + rect.width / 2,
          rect.top + rect.height / 2,
        );
        return {
          there: true,
          inside,
          hit: Boolean(hit && element.contains(hit)),
          whole: element.scrollWidth <= element.clientWidth + 1,
          rect: [rect.left, rect.top, rect.right, rect.bottom].map(Math.round),
        };
      };
      const names = [
        ...document.querySelectorAll(
          '[data-testid="change-row"] [data-testid="change-name"]',
        ),
      ].map((element) => [
        Math.round(box(element).width),
        element.scrollWidth <= element.clientWidth,
      ]);
      return {
        window: [innerWidth, innerHeight],
        // The column of the changes and the commit panel fits without
        // scrolling.
        mainOverflow: (() => {
          const column = document.querySelector(
            '[data-testid="changes-panel"]',
          ).parentElement;
          return column.scrollHeight - column.clientHeight;
        })(),
        sidebar: width('[data-testid="sidebar"]'),
        main: width('[data-testid="changes-panel"]'),
        history: width('[data-testid="history-panel"]'),
        names,
        discardAll: reachable('[data-testid="discard-all"]'),
        commit: reachable('[data-testid="commit-submit"]'),
        message: reachable('[data-testid="commit-message"]'),
      };
    });

  // Each author shown is whole and inside its row; answers the counts.
  const authors = (browser) =>
    browser.execute(() => {
      const list = document.querySelector('[data-testid="history-list"]');
      const view = list.getBoundingClientRect();
      let shown = 0;
      let hidden = 0;
      const cut = [];
      const broken = [];
      for (const row of document.querySelectorAll(
        '[data-testid="commit-row"]',
      )) {
        const rect = row.getBoundingClientRect();
        if (rect.bottom <= view.top || rect.top >= view.bottom) continue;
        const author = row.querySelector('[data-testid="commit-author"]');
        const own = author.getBoundingClientRect();
        const slot = author.parentElement.getBoundingClientRect();
        const visible =
          own.width > 0 &&
          own.top >= slot.top - 1 &&
          own.bottom <= slot.bottom + 1 &&
          getComputedStyle(author).display !== "none";
        if (!visible) {
          hidden += 1;
          continue;
        }
        shown += 1;
        if (
          author.scrollWidth > author.clientWidth ||
          own.right > slot.right + 1 ||
          own.right > rect.right
        ) {
          cut.push(author.textContent);
          // A name shortened on purpose ends in an ellipsis and keeps at
          // least its first letters.
          if (
            getComputedStyle(author).textOverflow !== "ellipsis" ||
            own.right > rect.right ||
            own.width < 24
          )
            broken.push(author.textContent);
        }
      }
      return { shown, hidden, cut, broken };
    });

  // The gutter's width in the rows in view and the lanes they draw.
  const graph = (browser) =>
    browser.execute(() => {
      const list = document.querySelector('[data-testid="history-list"]');
      const view = list.getBoundingClientRect();
      let lanes = 0;
      const widths = new Set();
      for (const row of document.querySelectorAll(
        '[data-testid="commit-row"]',
      )) {
        const rect = row.getBoundingClientRect();
        if (rect.bottom <= view.top || rect.top >= view.bottom) continue;
        const gutter = row.querySelector('[data-testid="graph-gutter"]');
        widths.add(Math.round(gutter.getBoundingClientRect().width));
        const dot = row.querySelector('[data-testid="graph-dot"]');
        lanes = Math.max(lanes, Number(dot.dataset.col) + 1);
        for (const path of gutter.querySelectorAll("path")) {
          // x of every point: M x y, V y, C x y x y x y.
          const tokens = path.getAttribute("d").match(/[MVC]|-?[\d.]+/g);
          let command = "";
          let index = 0;
          for (const token of tokens) {
            if (/[MVC]/.test(token)) {
              command = token;
              index = 0;
              continue;
            }
            if (command !== "V" && index % 2 === 0)
              lanes = Math.max(lanes, Math.round((Number(token) - 9) / 18) + 1);
            index += 1;
          }
        }
      }
      return { lanes, widths: [...widths] };
    });

  // The sidebar with tags and stashes open: the branch section's room and
  // whether the current branch is whole in it.
  const sidebar = (browser) =>
    browser.execute(() => {
      const rect = (selector) =>
        document.querySelector(selector)?.getBoundingClientRect();
      const section = rect('[data-testid="section-branch"]');
      const card = rect('[data-testid="branch-current-card"]');
      const list = document.querySelector(
        '[data-testid="branch-panel"] .overflow-y-auto',
      );
      const rows = list
        ? Math.floor(list.getBoundingClientRect().height / 26)
        : 0;
      const tagList = rect('[data-testid="tag-list"]');
      const tagsSection = rect('[data-testid="section-tags"]');
      const tagRows = [
        ...document.querySelectorAll('[data-testid="tag-row"]'),
      ].filter((row) => {
        const box = row.getBoundingClientRect();
        return (
          tagList &&
          box.top >= tagList.top - 1 &&
          box.bottom <= tagList.bottom + 1
        );
      }).length;
      // Whether a field's placeholder shows whole: its text's width against
      // the field's room inside its padding.
      const fits = (selector) => {
        const field = document.querySelector(selector);
        if (!field) return null;
        const style = getComputedStyle(field);
        const probe = document.createElement("canvas").getContext("2d");
        probe.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
        const room =
          field.clientWidth -
          parseFloat(style.paddingLeft) -
          parseFloat(style.paddingRight);
        return {
          text: field.placeholder,
          needs: Math.ceil(probe.measureText(field.placeholder).width),
          room: Math.floor(room),
        };
      };
      const placeholder = fits('[data-testid="stash-message"]');
      const tagPlaceholder = fits('[data-testid="tag-message"]');
      return {
        branchHeight: Math.round(section?.height ?? 0),
        branchRows: rows,
        cardWhole: Boolean(
          card &&
          section &&
          card.top >= section.top &&
          card.bottom <= section.bottom,
        ),
        tagsHeight: Math.round(tagsSection?.height ?? 0),
        tagRows,
        placeholder,
        tagPlaceholder,
      };
    });

  const rowWidth = (browser) =>
    browser.execute(
      () =>
        document
          .querySelector('[data-testid="commit-row"]')
          .getBoundingClientRect().width,
    );

  const historyCount = (browser) =>
    browser.execute(() =>
      parseInt(
        document.querySelector('[data-testid="history-count"]')?.textContent ??
          "0",
        10,
      ),
    );

  // The first screen: from the first frame after the splash closed that
  // has history rows, their width and whether the list fills its height.
  const watchFirstScreen = (browser) =>
    browser.execute(() => {
      const poll = () => {
        const row = document.querySelector('[data-testid="commit-row"]');
        const list = document.querySelector('[data-testid="history-list"]');
        const closed =
          performance.getEntriesByName("quarn:splash-closed").length > 0;
        if (row && list && closed) {
          window.__firstRows = {
            width: row.getBoundingClientRect().width,
            rows: document.querySelectorAll('[data-testid="commit-row"]')
              .length,
            fills: list.scrollHeight > list.clientHeight,
            count: document.querySelector('[data-testid="history-count"]')
              ?.textContent,
          };
          return;
        }
        requestAnimationFrame(poll);
      };
      poll();
    });

  async function sizesFlow(browser, language) {
    for (const [width, height] of [
      [900, 600],
      [1200, 800],
    ]) {
      await atSize(browser, width, height);
      const at = `${language} ${width}×${height}`;
      const sizes = await measure(browser);
      console.log(`${at}: ${JSON.stringify(sizes)}`);
      check(
        sizes.names.length > 0 &&
          sizes.names.every(([shown, whole]) => whole || shown >= 80),
        `${at}: file names in the lanes whole or at least 80 px (${JSON.stringify(sizes.names)})`,
      );
      check(
        sizes.mainOverflow <= 0,
        `${at}: the changes and the commit panel fit their column (${sizes.mainOverflow} px over)`,
      );
      for (const what of ["discardAll", "commit", "message"])
        check(
          sizes[what].there &&
            sizes[what].inside &&
            sizes[what].hit &&
            sizes[what].whole,
          `${at}: ${what} inside the window and whole (${JSON.stringify(sizes[what])})`,
        );
      const titles = await browser.execute(() =>
        [
          ...document.querySelectorAll(
            '[id^="section-"][id$="-title"] .truncate',
          ),
        ]
          .filter((title) => title.scrollWidth > title.clientWidth)
          .map((title) => title.textContent),
      );
      check(
        titles.length === 0,
        `${at}: sidebar section titles whole (${titles})`,
      );
      const people = await authors(browser);
      console.log(`${at}: authors ${JSON.stringify(people)}`);
      // At 1200 px every name in view is whole; at 900 px a name without
      // room ends in an ellipsis, but none is dropped.
      check(
        people.hidden === 0 && people.broken.length === 0,
        `${at}: every author shown, shortened only with an ellipsis (${JSON.stringify(people)})`,
      );
      if (width === 1200)
        check(
          people.shown > 0 && people.cut.length === 0,
          `${at}: no author cut at 1200 (${people.cut})`,
        );
      await showTheme(browser, "dark");
      screenshotScreen(`window-sizes-${language}-${width}-dark`);
      await showTheme(browser, "light");
      screenshotScreen(`window-sizes-${language}-${width}-light`);
      await sidebarFlow(browser, at, `${language}-${width}`);
    }
  }

  // Tags and stashes open, the tag form and the stash row: the branches
  // keep a few rows and their current branch, the tag list stays in view,
  // the stash message's placeholder is whole.
  async function sidebarFlow(browser, at, shot) {
    for (const id of ["tags", "stash"]) {
      const folded = await browser.execute(
        (id) =>
          document.querySelector(`[data-testid="section-${id}"]`).dataset
            .folded,
        id,
      );
      if (folded === "true")
        await clickWhenReady(browser, `#section-${id}-title`);
    }
    await waitFor("tags and stashes open", () =>
      browser.execute(
        () =>
          document.querySelectorAll(
            '[data-testid^="section-"][data-folded="false"]',
          ).length >= 4,
      ),
    );
    await sleep(300);
    const open = await sidebar(browser);
    console.log(`${at}: sections open ${JSON.stringify(open)}`);
    check(
      open.branchRows >= 3 && open.cardWhole,
      `${at}: branches keep 3 rows and the whole current branch with tags and stashes open (${JSON.stringify(open)})`,
    );
    await clickWhenReady(browser, '[data-testid="tag-create"]');
    await waitFor("the tag form", () =>
      exists(browser, '[data-testid="tag-name"]'),
    );
    await sleep(300);
    const form = await sidebar(browser);
    console.log(`${at}: tag form ${JSON.stringify(form)}`);
    check(
      form.tagRows >= 2,
      `${at}: two tag rows in view beside the form (${form.tagRows})`,
    );
    check(
      form.tagPlaceholder &&
        form.tagPlaceholder.needs <= form.tagPlaceholder.room,
      `${at}: the tag message's placeholder whole (${JSON.stringify(form.tagPlaceholder)})`,
    );
    screenshotScreen(`window-sizes-${shot}-tag-form`);
    await clickWhenReady(browser, '[data-testid="tag-create-cancel"]');
    await clickWhenReady(browser, '[data-testid="stash-create"]');
    await waitFor("the stash row", () =>
      exists(browser, '[data-testid="stash-message"]'),
    );
    await sleep(300);
    const stash = await sidebar(browser);
    console.log(`${at}: stash row ${JSON.stringify(stash)}`);
    check(
      stash.placeholder && stash.placeholder.needs <= stash.placeholder.room,
      `${at}: the stash message's placeholder whole (${JSON.stringify(stash.placeholder)})`,
    );
    // Opened below the fold of a short sidebar, the stash section scrolls
    // into view with its row and first stash.
    const inView = await browser.execute(() => {
      const nav = document
        .querySelector('[data-testid="sidebar"]')
        .getBoundingClientRect();
      return ['[data-testid="stash-message"]', '[data-testid="stash-row"]'].map(
        (selector) => {
          const box = document.querySelector(selector)?.getBoundingClientRect();
          return Boolean(
            box && box.top >= nav.top - 1 && box.bottom <= nav.bottom + 1,
          );
        },
      );
    });
    check(
      inView.every(Boolean),
      `${at}: the stash row and the first stash in view (${inView})`,
    );
    screenshotScreen(`window-sizes-${shot}-stash-row`);
    await clickWhenReady(browser, '[data-testid="stash-create"]');
    await waitFor(
      "the stash row to close",
      async () => !(await exists(browser, '[data-testid="stash-message"]')),
    );
  }

  let browser = await session([repository]);
  await watchFirstScreen(browser);
  await waitForMainWindow(browser);
  await waitFor("the first screen", () =>
    browser.execute(() => window.__firstRows),
  );
  const first = await browser.execute(() => window.__firstRows);
  console.log(`first screen: ${JSON.stringify(first)}`);
  check(
    first.fills,
    `the first screen fills the history (${JSON.stringify(first)})`,
  );
  // More commits load; the rows keep the width they first had.
  const loaded = await historyCount(browser);
  await browser.execute(() => {
    const list = document.querySelector('[data-testid="history-list"]');
    list.scrollTop = list.scrollHeight;
  });
  await waitFor(
    "a page more",
    async () => (await historyCount(browser)) > loaded,
  );
  await sleep(500);
  const later = await rowWidth(browser);
  check(
    Math.abs(first.width - later) < 0.5,
    `rows as wide on the first screen as after more commits load (${first.width} → ${later})`,
  );
  await browser.execute(() => {
    document.querySelector('[data-testid="history-list"]').scrollTop = 0;
  });

  await sizesFlow(browser, "en");

  // A deep scroll: pages load until the "docs" part shows, where two lanes
  // run; once the list rests, the gutter fits them.
  await atSize(browser, 1200, 800);
  const widthBefore = await rowWidth(browser);
  await waitFor(
    "the deep part of the history",
    async () => {
      await browser.execute(() => {
        const list = document.querySelector('[data-testid="history-list"]');
        list.scrollTop = list.scrollHeight;
      });
      await sleep(300);
      return (await historyCount(browser)) >= 300;
    },
    60000,
  );
  await browser.execute(() => {
    const list = document.querySelector('[data-testid="history-list"]');
    list.scrollTop = 100 * 58;
  });
  await sleep(800);
  const deep = await graph(browser);
  console.log(`deep graph: ${JSON.stringify(deep)}`);
  const fitting = Math.max(deep.lanes * 18 + 18, 42);
  check(
    deep.widths.length === 1 && deep.widths[0] === fitting,
    `gutter after a deep scroll fits ${deep.lanes} lanes: ${fitting} px (${deep.widths})`,
  );
  const widthAfter = await rowWidth(browser);
  check(
    widthAfter === widthBefore,
    `rows keep their width while pages load (${widthBefore} → ${widthAfter})`,
  );
  screenshotScreen("window-sizes-deep-graph");

  // The docked terminal gives way before the changes and the commit panel
  // do: at 1200 × 800 they still fit their column, and the terminal keeps
  // at least its least height.
  await clickWhenReady(browser, '[data-testid="terminal-toggle"]');
  await waitFor("the terminal dock", () =>
    exists(browser, '[data-testid="terminal-dock"]'),
  );
  for (const [width, height] of [[1200, 800]]) {
    await atSize(browser, width, height);
    const sizes = await measure(browser);
    const dock = await browser.execute(() =>
      Math.round(
        document
          .querySelector('[data-testid="terminal-dock"]')
          .getBoundingClientRect().height,
      ),
    );
    console.log(`terminal at ${width}: dock ${dock}, ${sizes.mainOverflow}`);
    check(
      sizes.mainOverflow <= 0 && dock >= 120,
      `${width}×${height} with the terminal: the changes and the commit panel fit (${sizes.mainOverflow} px over), the dock ${dock} px`,
    );
    screenshotScreen(`window-sizes-terminal-${width}`);
  }
  await clickWhenReady(browser, '[data-testid="terminal-toggle"]');
  await waitFor(
    "the terminal dock to close",
    async () => !(await exists(browser, '[data-testid="terminal-dock"]')),
  );

  // German, a second start.
  await browser.execute(() =>
    localStorage.setItem("pelvark.language.v1", "de"),
  );
  await browser.deleteSession();
  browser = await session([repository]);
  await waitForMainWindow(browser);
  await waitFor("the German history", () =>
    browser.execute(
      () =>
        document.documentElement.lang === "de" &&
        Boolean(document.querySelector('[data-testid="commit-row"]')),
    ),
  );
  await sizesFlow(browser, "de");

  console.log(JSON.stringify(failures, null, 1));
  assert.deepEqual(failures, []);
});
