// Long lists keep their row elements while scrolling and only change what
// they show. In the real program, on a repository of 600 files in 30
// folders: the explorer's rows show the same files at a place whether the
// list jumped there or scrolled there step by step, a click on a row that
// has shown other files selects the file it shows now, and the global
// search's files mode lists a query's files in path order, names that begin
// with the query first.
import assert from "node:assert/strict";
import { join } from "node:path";
import {
  clickWhenReady,
  fillField,
  git,
  importRepository,
  runE2E,
  screenshotScreen,
  waitFor,
  waitForMainWindow,
} from "./support.mjs";

await runE2E("long-lists", async ({ sandbox, env, session }) => {
  const repository = importRepository(
    env,
    join(sandbox, "long"),
    ["Ada Lovelace", "ada@example.test"],
    (commit) =>
      commit(
        "refs/heads/main",
        "files",
        Array.from({ length: 600 }, (_, i) => [
          `dir${String(i % 30).padStart(2, "0")}/item${String(i).padStart(3, "0")}.txt`,
          `file ${i}\n`,
        ]),
      ),
    { step: 0 },
  );
  git(env, repository, "reset", "-q", "--hard", "main");

  let browser;
  browser = await session([repository]);
  await waitForMainWindow(browser);
  await waitFor("the explorer", () =>
    browser.execute(
      () => document.querySelector('[data-testid="explorer-row"]') !== null,
    ),
  );
  await clickWhenReady(browser, '[data-testid="explorer-expand-all"]');
  await waitFor("every folder open", () =>
    browser.execute(
      () =>
        Number(
          document.querySelector('[data-testid="file-list"]').dataset.count,
        ) === 630,
    ),
  );

  // The rows on screen at a scroll position: index and path.
  const rowsAt = (top, steps) =>
    browser.executeAsync(
      (top, steps, done) => {
        const list = document.querySelector('[data-testid="file-list"]');
        let step = 0;
        const next = () => {
          step++;
          list.scrollTop = Math.round((top * step) / steps);
          requestAnimationFrame(() =>
            requestAnimationFrame(() => {
              if (step < steps) return next();
              done(
                [...list.querySelectorAll('[role="option"]')]
                  .map((row) => [
                    Number(row.dataset.index),
                    row.querySelector('[data-testid="explorer-row"]').dataset
                      .path,
                  ])
                  .sort((a, b) => a[0] - b[0]),
              );
            }),
          );
        };
        list.scrollTop = 0;
        requestAnimationFrame(() => requestAnimationFrame(next));
      },
      top,
      steps,
    );
  // Folders first, each followed by its 20 files.
  assert.deepEqual(
    (await rowsAt(0, 1)).slice(0, 3).map((row) => row[1]),
    ["dir00", "dir00/item000.txt", "dir00/item030.txt"],
  );

  const jumped = await rowsAt(6000, 1);
  const stepped = await rowsAt(6000, 40);
  assert.ok(jumped.length > 5, "rows are drawn");
  assert.deepEqual(stepped, jumped);
  // A row that has shown other files selects the one it shows now.
  const picked = await browser.execute(() => {
    const rows = [
      ...document.querySelectorAll(
        '[data-testid="file-list"] [data-testid="explorer-row"][data-kind="file"]',
      ),
    ];
    return rows[Math.floor(rows.length / 2)].dataset.path;
  });
  // The row's name (a file row also holds the hidden folder toggle).
  await clickWhenReady(
    browser,
    `[data-testid="explorer-row"][data-path="${picked}"] button:not([hidden])`,
  );
  await waitFor("the clicked file selected", () =>
    browser.execute(
      (path) =>
        document.querySelector(
          `[data-testid="explorer-row"][data-selected="true"]`,
        )?.dataset.path === path,
      picked,
    ),
  );
  const selected = await rowsAt(0, 1).then(() => rowsAt(6000, 10));
  assert.ok(
    selected.some((row) => row[1] === picked),
    `${picked} in ${JSON.stringify(selected)}`,
  );
  assert.equal(
    await browser.execute(
      () =>
        document.querySelectorAll(
          '[data-testid="explorer-row"][data-selected="true"]',
        ).length,
    ),
    1,
  );
  await screenshotScreen("long-lists-explorer", env);

  // Files mode: names that begin with the first term, then the others, each
  // by path; the rows follow the query as it narrows.
  await clickWhenReady(browser, 'button[title="Global search"]');
  await clickWhenReady(browser, '[data-testid="search-tab-files"]');
  await waitFor("files mode in path order", () =>
    browser.execute(
      () =>
        document.querySelector('[data-testid="search-files"]')?.dataset
          .ordered === "true",
    ),
  );
  const found = async (query) => {
    await fillField(browser, '[data-testid="search-file-query"]', query);
    await waitFor(`the files found for "${query}"`, () =>
      browser.execute(
        (query) =>
          document
            .querySelector('[data-testid="search-files-summary"]')
            ?.textContent.endsWith(`"${query}"`),
        query,
      ),
    );
    return browser.execute(() => [
      document.querySelector('[data-testid="search-files-summary"]')
        ?.textContent,
      [...document.querySelectorAll('[data-testid="search-file"]')].map(
        (row) => row.dataset.path,
      ),
    ]);
  };
  const [summary, shown] = await found("item1");
  assert.equal(summary, '100 files found for "item1"');
  assert.deepEqual(shown.slice(0, 2), [
    "dir00/item120.txt",
    "dir00/item150.txt",
  ]);
  const [, narrowed] = await found("item1 dir05");
  assert.deepEqual(narrowed, [
    "dir05/item125.txt",
    "dir05/item155.txt",
    "dir05/item185.txt",
  ]);
  const [, others] = await found("dir07 5");
  assert.deepEqual(others.slice(0, 3), [
    "dir07/item157.txt",
    "dir07/item457.txt",
    "dir07/item517.txt",
  ]);
  await screenshotScreen("long-lists-files-mode", env);
  console.log("long lists e2e passed");
});
