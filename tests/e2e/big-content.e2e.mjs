// Big and hostile texts in the Issues view of the real program, against the
// Gitea-shaped stand-in: pathological Markdown pasted into the new-issue
// editor leaves the page answering and the preview saying it cannot show
// the text, which the editor keeps; a description of 5 MB is shown a
// portion at a time; an issue with 10,000 comments lists them as rows of
// which only those on screen exist, down to the last one.
import assert from "node:assert/strict";
import {
  BIG,
  BIG_NUMBER,
  COMMENTS,
  EDITOR,
  issueRow,
  PATHOLOGICAL,
  REVIEW_NUMBER,
  pasteInto,
  previewState,
  showIssues,
  startBigContentStandIn,
  THREAD_NUMBER,
} from "./big_content.mjs";
import {
  clickWhenReady,
  exists,
  runE2E,
  screenshotScreen,
  showTheme,
  textOf,
  waitFor,
  waitForMainWindow,
} from "./support.mjs";

await runE2E(
  "big-content",
  async ({ folder, atEnd, session, env }) => {
    const service = await startBigContentStandIn(folder("quarn-big-content-"));
    atEnd(() => service.close());

    const browser = await session([]);
    await waitForMainWindow(browser);
    await showIssues(browser, service);

    // ---- Pathological Markdown in the new-issue editor ----
    await clickWhenReady(browser, '[data-testid="issues-new"]');
    const editor = EDITOR;
    const area = browser.$(`${editor} textarea`);
    await area.waitForDisplayed({ timeout: 10000 });
    const tab = (name) => browser.$(editor).$(`button=${name}`);
    const monospace = browser.$(`${editor} [aria-label="Monospace font"]`);
    // An ordinary text longer than the page would parse itself: its
    // preview shows, so the parsing worker runs under the program's scheme
    // and content policy.
    const ordinary = "Some **bold** words in a longer note.\n".repeat(200);
    await pasteInto(browser, env, area, ordinary);
    await waitFor(
      "the ordinary text pasted",
      async () => (await area.getValue()).length === ordinary.length,
    );
    await clickWhenReady(browser, tab("Preview"));
    assert.equal(
      await waitFor("the ordinary preview", () => previewState(browser)),
      "shown",
    );
    assert.equal(
      await browser.execute(
        (editor) =>
          document.querySelectorAll(
            `${editor} [data-testid="markdown-preview"] strong`,
          ).length,
        editor,
      ),
      200,
    );
    await clickWhenReady(browser, tab("Write"));
    await area.waitForDisplayed({ timeout: 10000 });

    for (const [name, text] of PATHOLOGICAL) {
      // Pasted, as a user would bring such a text in.
      await pasteInto(browser, env, area, text);
      await waitFor(
        `the ${name} text pasted`,
        async () => (await area.getValue()).length === text.length,
      );
      await clickWhenReady(browser, tab("Preview"));
      // While the preview works, another control still answers a click; how
      // soon is reported, not judged.
      const before = await monospace.getAttribute("aria-pressed");
      const clicked = Date.now();
      await clickWhenReady(browser, monospace);
      await waitFor(
        "the toggle to answer",
        async () => (await monospace.getAttribute("aria-pressed")) !== before,
      );
      console.log(
        `big-content: ${name}: a toggle answered ${Date.now() - clicked} ms after its click during the preview`,
      );
      const state = await waitFor(`the ${name} preview to settle`, () =>
        previewState(browser),
      );
      console.log(`big-content: ${name}: the preview ${state} the text`);
      // Emphasis and quotes are beyond the preview on any machine. The
      // brackets parse in about the preview's time limit: a fast machine
      // shows them (as the literal text they are), a slow one refuses them;
      // either is sound while the page answered above and the text is kept.
      if (name !== "brackets") assert.equal(state, "refused");
      else if (state === "shown")
        assert.equal(
          await textOf(browser, `${editor} [data-testid="markdown-preview"]`),
          text,
        );
      if (state === "refused") {
        assert.equal(
          await textOf(
            browser,
            `${editor} [data-testid="markdown-preview-refused"]`,
          ),
          "This text is too complex to preview. The text itself is kept: switch to Write to go on editing it.",
        );
        screenshotScreen(`big-content-01-refused-${name}`);
      }
      await clickWhenReady(browser, tab("Write"));
      await area.waitForDisplayed({ timeout: 10000 });
      assert.equal(await area.getValue(), text);
    }
    await clickWhenReady(browser, '[data-testid="issue-create-cancel"]');
    await waitFor(
      "the dialog to close",
      async () =>
        !(await exists(browser, '[data-testid="issue-create-dialog"]')),
    );

    // ---- A description of 5 MB ----
    const clickedBig = Date.now();
    await clickWhenReady(browser, issueRow(browser, BIG_NUMBER));
    const description = browser.$('[data-testid="issue-description"]');
    await description.waitForDisplayed({ timeout: 60000 });
    console.log(
      `big-content: the 5 MB description shown ${Date.now() - clickedBig} ms after the click`,
    );
    const shown = await browser.execute(() =>
      document
        .querySelector('[data-testid="issue-description"]')
        .textContent.trim(),
    );
    assert.ok(BIG.startsWith(shown) && shown.length > 10_000);
    assert.ok(shown.length < 100_000, `${shown.length} characters laid out`);
    assert.match(
      await textOf(browser, '[data-testid="long-text-more"]'),
      /of 5,2\d\d,\d{3} characters shown\./,
    );
    screenshotScreen("big-content-02-description");
    await clickWhenReady(browser, '[data-testid="issue-panel-close"]');

    // ---- An issue with 10,000 comments ----
    const clickedThread = Date.now();
    await clickWhenReady(browser, issueRow(browser, THREAD_NUMBER));
    const list = browser.$('[data-testid="comment-list"]');
    await list.waitForDisplayed({ timeout: 60000 });
    console.log(
      `big-content: 10,000 comments listed ${Date.now() - clickedThread} ms after the click`,
    );
    assert.equal(await list.getAttribute("data-count"), String(COMMENTS));
    const drawn = () =>
      browser.execute(() =>
        [...document.querySelectorAll('[data-testid="issue-comment"]')].map(
          (element) => element.textContent,
        ),
      );
    assert.ok(
      (await drawn()).length < 100,
      `${(await drawn()).length} comment elements`,
    );
    assert.equal(
      await textOf(browser, '[data-testid="issue-comments-count"]'),
      "10000",
    );
    screenshotScreen("big-content-03-thread");

    // The keyboard takes the list to its end; the last comment is there and
    // is read whole once chosen.
    await clickWhenReady(browser, list);
    await browser.keys(["End"]);
    await waitFor("the last comment", async () =>
      (await drawn()).some((text) => text.includes(`Comment ${COMMENTS}`)),
    );
    assert.ok((await drawn()).length < 100);
    const last = list.$(`button*=Comment ${COMMENTS}`);
    await clickWhenReady(browser, last);
    await waitFor("the chosen comment", async () =>
      (await textOf(browser, '[data-testid="comment-reader"]')).includes(
        `Comment ${COMMENTS}`,
      ),
    );
    screenshotScreen("big-content-04-thread-end");

    // ---- The same in the Review Center: a request with both ----
    await clickWhenReady(browser, '[data-testid="issue-panel-close"]');
    await clickWhenReady(browser, '[data-testid="view-review-center"]');
    await clickWhenReady(
      browser,
      `[data-testid="reviews-row"][data-number="${REVIEW_NUMBER}"] [data-testid="reviews-open-panel"]`,
    );
    const reviewDescription = browser.$('[data-testid="reviews-description"]');
    await reviewDescription.waitForDisplayed({ timeout: 60000 });
    const reviewShown = await browser.execute(() =>
      document
        .querySelector('[data-testid="reviews-description"]')
        .textContent.trim(),
    );
    assert.ok(BIG.startsWith(reviewShown) && reviewShown.length < 100_000);
    const reviewList = browser.$(
      '[data-testid="reviews-panel"] [data-testid="comment-list"]',
    );
    await reviewList.waitForDisplayed({ timeout: 60000 });
    assert.equal(await reviewList.getAttribute("data-count"), String(COMMENTS));
    const reviewComments = await browser.execute(
      () => document.querySelectorAll('[data-testid="reviews-comment"]').length,
    );
    assert.ok(
      reviewComments < 100,
      `${reviewComments} review comment elements`,
    );
    screenshotScreen("big-content-05-review");

    // ---- German, dark: the portion note, the reader and the refusal ----
    await browser.execute(() =>
      localStorage.setItem("pelvark.language.v1", "de"),
    );
    await browser.refresh();
    await waitForMainWindow(browser);
    await showTheme(browser, "dark");
    await clickWhenReady(browser, '[data-testid="view-issues"]');
    await clickWhenReady(browser, issueRow(browser, BIG_NUMBER));
    await browser
      .$('[data-testid="long-text-more"]')
      .waitForDisplayed({ timeout: 60000 });
    assert.match(
      await textOf(browser, '[data-testid="long-text-more"]'),
      /von 5\.2\d\d\.\d{3} Zeichen angezeigt\.\s*Mehr anzeigen/,
    );
    await clickWhenReady(browser, '[data-testid="issue-panel-close"]');
    await clickWhenReady(browser, issueRow(browser, THREAD_NUMBER));
    await browser
      .$('[data-testid="comment-list"]')
      .waitForDisplayed({ timeout: 60000 });
    assert.match(
      await textOf(browser, '[data-testid="comment-reader"]'),
      /Oben einen Kommentar wählen/,
    );
    screenshotScreen("big-content-06-thread-german-dark");
    await clickWhenReady(browser, '[data-testid="issue-panel-close"]');
    await clickWhenReady(browser, '[data-testid="issues-new"]');
    const germanArea = browser.$(`${editor} textarea`);
    await germanArea.waitForDisplayed({ timeout: 10000 });
    await pasteInto(browser, env, germanArea, PATHOLOGICAL[2][1]);
    await waitFor(
      "the quotes pasted",
      async () =>
        (await germanArea.getValue()).length === PATHOLOGICAL[2][1].length,
    );
    await clickWhenReady(browser, browser.$(editor).$("button=Vorschau"));
    assert.equal(
      await waitFor("the German preview", () => previewState(browser)),
      "refused",
    );
    assert.match(
      await textOf(
        browser,
        `${editor} [data-testid="markdown-preview-refused"]`,
      ),
      /^Dieser Text ist zu komplex für die Vorschau\./,
    );
    screenshotScreen("big-content-07-refused-german-dark");
  },
  { keyring: true },
);
