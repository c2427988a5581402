// The project board of the Issues view in the real program, against the
// GitLab-shaped stand-in: the board is discovered, one card is moved from
// its details and another by drag and drop, both recorded by the stand-in,
// and a move the stand-in refuses puts the card back with the message.
import assert from "node:assert/strict";
import { startRobotStandIn } from "./hosting_stand_in.mjs";
import {
  chooseOption,
  clickWhenReady,
  exists,
  fillField,
  germanScan,
  runE2E,
  saveIntegration,
  screenshotScreen,
  showTheme,
  textOf,
  waitFor,
  waitForMainWindow,
} from "./support.mjs";

const TOKEN = "stand-in-token-b0a4d2";
await runE2E("boards", async ({ folder, atEnd, session }) => {
  const work = folder("quarn-boards-");
  const issue = (id, iid, title, labels, extra = {}) => ({
    id,
    iid,
    project: "team/app",
    title,
    description: "",
    state: "opened",
    labels,
    assignees: [],
    ...extra,
  });
  const service = await startRobotStandIn(work, {
    kind: "gitlab",
    token: TOKEN,
    repository: { id: 9, fullName: "team/app" },
    users: [{ id: 11, login: "ada", name: "Ada Lovelace" }],
    pulls: [],
    boards: [
      {
        id: 1,
        name: "Delivery",
        project: "team/app",
        lists: [
          { id: 21, label: "Doing", position: 0, limit: 3 },
          { id: 22, label: "Review", position: 1 },
        ],
      },
    ],
    boardIssues: [
      issue(501, 1, "Write the guide", [], { description: "Steps for new users.", assignees: ["ada"] }),
      issue(502, 2, "Fix the login bug", ["Doing"]),
      issue(503, 3, "Tidy the pipeline", ["Review"]),
    ],
  });
  atEnd(() => service.close());
  const BOARD = `${service.origin}/team/app/-/boards/1`;

  const click = (browser, testId) => clickWhenReady(browser, `[data-testid="${testId}"]`);
  // Card ids by column id, as shown.
  const columns = (browser) =>
    browser.execute(() =>
      Object.fromEntries(
        [...document.querySelectorAll('[data-testid="board-column"]')].map((column) => [
          column.dataset.columnId,
          [...column.querySelectorAll('[data-testid="board-card"]')].map((card) => card.dataset.cardId),
        ]),
      ),
    );
  const inColumn = async (browser, cardId, columnId) => ((await columns(browser))[columnId] ?? []).includes(cardId);
  // A drag and drop as the page sees it: dragstart on the card, dragenter,
  // dragover and drop on the column, dragend on the card. It is dispatched
  // in the page because the driver cannot drag: WebKitWebDriver's pointer
  // actions start the web view's native drag (dragstart), which then never
  // sees the pointer move, so no dragover or drop follows.
  const dragCard = (browser, cardId, columnId) =>
    browser.execute(
      (cardId, columnId) => {
        const card = document.querySelector(`[data-card-id="${cardId}"]`);
        const column = document.querySelector(`[data-testid="board-column"][data-column-id="${columnId}"]`);
        let transfer;
        try {
          transfer = new DataTransfer();
        } catch {
          transfer = undefined;
        }
        const fire = (target, type) =>
          target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
        fire(card, "dragstart");
        fire(column, "dragenter");
        const accepted = !fire(column, "dragover");
        fire(column, "drop");
        fire(card, "dragend");
        return accepted;
      },
      cardId,
      columnId,
    );

  const OWN = [];

  // Words English in both languages in these views, each with its reason.
  const NOTICE = "the board's notice is shown as the service's import sent it";
  const ALLOW = [
    ["open", "the column titles are the board's own (Open, Closed)"],
    ["closed", "the column titles are the board's own (Open, Closed)"],
    ["delivery", "the board's title is the service's own (team/app · Delivery)"],
    ...["saved", "applied", "temporary", "search", "filters", "are", "not"].map(
      (word) => [word, NOTICE],
    ),
  ];
  const { scan: scanGerman, leftOver } = germanScan({ own: OWN, allow: ALLOW });

  let browser;
  browser = await session([]);
  await waitForMainWindow(browser);
  await saveIntegration(browser, "gitlab-self-hosted", service.origin, "robot", TOKEN);

  // Board mode of the Issues view: discovery lists the project's board.
  await click(browser, "view-issues");
  await browser.$('[data-testid="issues-mode-board"]').waitForDisplayed({ timeout: 10000 });
  await click(browser, "issues-mode-board");
  await browser.$('[data-testid="project-board"]').waitForDisplayed({ timeout: 10000 });
  await waitFor("the discovered board", async () =>
    (await textOf(browser, '[data-testid="board-discovery-status"]'))?.trim() === "1 Board",
  );
  assert.match(await textOf(browser, '[data-testid="board-empty"]'), /Load your existing board/);
  await chooseOption(browser, '[data-testid="project-board"] header [aria-haspopup="listbox"]', "team/app · Delivery");
  await waitFor("the columns", async () => Object.keys(await columns(browser)).length === 4);
  assert.deepEqual(await columns(browser), { open: ["501"], 21: ["502"], 22: ["503"], closed: [] });
  assert.match(await textOf(browser, '[data-testid="board-columns"]'), /WIP 3/);
  assert.equal(await textOf(browser, '[data-testid="board-title"]'), "team/app · Delivery");
  assert.ok(service.record.tokens.every((token) => token === TOKEN));
  screenshotScreen("boards-01-board-light");

  // From the card's details: the first card to "Review".
  await clickWhenReady(browser, '[data-card-id="501"]');
  await browser.$('[data-testid="board-card-details"]').waitForDisplayed({ timeout: 10000 });
  assert.match(await textOf(browser, '[data-testid="board-card-details"]'), /Steps for new users\./);
  assert.equal(await textOf(browser, '[data-testid="board-card-column"]'), "Open");
  await showTheme(browser, "dark");
  screenshotScreen("boards-02-card-details-dark");
  await chooseOption(browser, '[data-testid="board-card-move"] [aria-haspopup="listbox"]', "Review");
  await waitFor("the move from the details", () => service.record.boardMoves.length === 1);
  assert.deepEqual(service.record.boardMoves[0], {
    number: 1,
    changes: { state_event: "reopen", remove_labels: "", add_labels: "Review" },
  });
  await waitFor("the card in Review", () => inColumn(browser, "501", "22"));
  assert.equal(await textOf(browser, '[data-testid="board-card-column"]'), "Review");
  await browser.keys("Escape");
  await waitFor("the details to close", async () => !(await exists(browser, '[data-testid="board-card-details"]')));

  // By drag and drop, once the board is idle again: the second card to "Closed".
  await browser.$('[data-testid="board-refresh"]').waitForEnabled({ timeout: 20000 });
  assert.equal(await dragCard(browser, "502", "closed"), true);
  await waitFor("the dropped move", () => service.record.boardMoves.length === 2);
  assert.deepEqual(service.record.boardMoves[1], { number: 2, changes: { state_event: "close" } });
  await waitFor("the card in Closed", () => inColumn(browser, "502", "closed"));
  // A drop on the card's own column moves nothing.
  await browser.$('[data-testid="board-refresh"]').waitForEnabled({ timeout: 20000 });
  assert.equal(await dragCard(browser, "503", "22"), false);

  // A refused move puts the card back and says why.
  service.refuseMoves(1);
  await browser.$('[data-testid="board-refresh"]').waitForEnabled({ timeout: 20000 });
  await dragCard(browser, "503", "21");
  await waitFor("the refusal", async () => await exists(browser, '[data-testid="board-error"]'));
  assert.match(
    await textOf(browser, '[data-testid="board-error"]'),
    /^Move not confirmed\. Refresh and check write access\. .*403 Forbidden - write access required/,
  );
  assert.equal(await inColumn(browser, "503", "22"), true);
  assert.equal(await inColumn(browser, "503", "21"), false);
  assert.equal(service.record.refusedMoves.length, 1);
  assert.equal(service.record.boardMoves.length, 2);
  screenshotScreen("boards-03-refused-move-dark");

  // German, both themes: the stored board loads again at start.
  await browser.execute(() => localStorage.setItem("pelvark.language.v1", "de"));
  await browser.refresh();
  await waitForMainWindow(browser);
  await click(browser, "view-issues");
  await browser.$('[data-testid="project-board"]').waitForDisplayed({ timeout: 10000 });
  await waitFor("the stored board", async () => Object.keys(await columns(browser)).length === 4);
  assert.equal(await browser.$('[data-testid="board-search"]').getAttribute("placeholder"), "Karten durchsuchen …");
  await fillField(browser, '[data-testid="board-search"]', "pipeline");
  await waitFor("the filtered cards", async () => (await columns(browser))["22"].length === 1);
  assert.deepEqual((await columns(browser))["closed"], []);
  assert.match(await textOf(browser, '[data-testid="board-columns"]'), /Keine Karten/);
  await clickWhenReady(browser, '[data-card-id="503"]');
  await browser.$('[data-testid="board-card-details"]').waitForDisplayed({ timeout: 10000 });
  assert.equal(await textOf(browser, '[data-testid="board-card-column"]'), "Review");
  await scanGerman(browser, "board", '[data-testid="issues-view"]');
  await showTheme(browser, "dark");
  screenshotScreen("boards-04-german-dark");
  assert.deepEqual(leftOver, {}, "English text in the German views");
  await showTheme(browser, "light");
  screenshotScreen("boards-05-german-light");
  assert.equal(BOARD, (await browser.execute(() => {
    const key = Object.keys(localStorage).find((entry) => entry.startsWith("quarn.board.v1:") && !entry.includes(":directory") && !entry.includes(":filters:"));
    return key ? localStorage.getItem(key) : "";
  })));
  console.log("boards e2e: passed");
}, { keyring: true });
