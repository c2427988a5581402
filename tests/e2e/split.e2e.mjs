// An AI commit split in the real program: a stand-in for an OpenAI-compatible
// service on 127.0.0.1, set up as the custom provider, plans two commits for
// three staged files; a pre-commit hook refuses the second one. The first
// commit stays, the rest stays in the working tree, and the error says
// "1 of 2 commits were created…". Then the plan and a pre-commit review
// again, in German and dark.
import assert from "node:assert/strict";
import { chmodSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  clickWhenReady,
  englishIn,
  exists,
  git,
  initRepository,
  runE2E,
  screenshotScreen,
  textOf,
  waitFor,
  waitForMainWindow,
} from "./support.mjs";
import { customAiSettings, startAiStandIn } from "./ai_stand_in.mjs";

await runE2E("split", async ({ sandbox, env, atEnd, session }) => {
  const repo = join(sandbox, "split-repo");
  initRepository(env, repo);
  writeFileSync(join(repo, "README.md"), "# Split\n");
  git(env, repo, "add", ".");
  git(env, repo, "commit", "-q", "-m", "base");
  for (const [file, text] of [
    ["api.ts", "export const api = 1;\n"],
    ["api.test.ts", "test('api', () => {});\n"],
    ["docs.md", "How to use the api.\n"],
  ]) {
    writeFileSync(join(repo, file), text);
    git(env, repo, "add", file);
  }
  // Refuses any commit once the branch has two.
  const hook = join(repo, ".git/hooks/pre-commit");
  writeFileSync(
    hook,
    '#!/bin/sh\n[ "$(git rev-list --count HEAD)" -lt 2 ] || { echo "hook: one commit a day" >&2; exit 1; }\n',
  );
  chmodSync(hook, 0o755);

  // The stand-in answers every chat completion with the same plan.
  const plan = {
    summary: "An API and its documentation.",
    groups: [
      {
        message: "feat(api): add the api",
        reason: "Code and its test belong together.",
        files: ["api.ts", "api.test.ts"],
      },
      { message: "docs: describe the api", reason: "", files: ["docs.md"] },
    ],
  };
  // A review request gets one finding instead of the plan.
  const review = {
    summary: "One loose end.",
    risk: "medium",
    findings: [
      {
        severity: "warning",
        title: "Untested export",
        description: "Nothing calls the api yet.",
        file: "api.ts",
        line: 1,
        suggestion: "Call it once.",
      },
    ],
  };
  const service = await startAiStandIn({
    reply: (request) =>
      JSON.stringify(
        request.body.includes("pre-commit review") ? review : plan,
      ),
  });
  atEnd(() => service.close());
  const { baseUrl, requests } = service;

  let browser;
  // A new session after storing `values`, once the staged pill reads `pill`.
  async function restartWith(values, pill) {
    await browser.execute((values) => {
      for (const [key, value] of Object.entries(values))
        localStorage.setItem(key, value);
    }, values);
    await browser.deleteSession();
    browser = await session([repo]);
    await waitForMainWindow(browser);
    await waitFor(`the staged pill to read ${pill}`, async () =>
      (await textOf(browser, '[data-testid="commit-staged-pill"]')) === pill,
    );
  }
  async function openPlan() {
    await clickWhenReady(browser, '[data-testid="ai-split"]');
    await waitFor("the plan", () =>
      exists(browser, '[data-testid="plan-group"]'),
    );
  }

  // The custom provider is chosen in the stored AI settings, read at start.
  browser = await session([repo]);
  await waitForMainWindow(browser);
  await restartWith(
    { "pelvark.aiSettings.v1": JSON.stringify(customAiSettings(baseUrl)) },
    "3 staged",
  );
  await openPlan();
  assert.equal(requests.length, 1);
  assert.equal(requests[0].method, "POST");
  assert.equal(requests[0].url, "/v1/chat/completions");
  assert.equal(JSON.parse(requests[0].body).model, "stand-in-model");
  const cards = await browser.execute(() =>
    [...document.querySelectorAll('[data-testid="plan-group"]')].map(
      (card) => card.querySelector("input").value,
    ),
  );
  assert.deepEqual(cards, ["feat(api): add the api", "docs: describe the api"]);
  screenshotScreen("40-split-plan");

  await clickWhenReady(browser, '[data-testid="plan-apply"]');
  await waitFor("the refusal", async () =>
    (await textOf(browser, '[data-testid="error-toast"]'))?.includes(
      "1 of 2 commits were created. Remaining changes are preserved and can be staged again.",
    ),
  );
  assert.match(
    await textOf(browser, '[data-testid="error-toast"]'),
    /hook: one commit a day/,
  );
  screenshotScreen("41-split-second-commit-refused");
  // The first commit holds its two files; nothing was rolled back, and the
  // documentation is still there to commit.
  assert.deepEqual(git(env, repo, "log", "--format=%s").trim().split("\n"), [
    "feat(api): add the api",
    "base",
  ]);
  assert.deepEqual(
    git(env, repo, "show", "--name-only", "--format=", "HEAD")
      .trim()
      .split("\n")
      .sort(),
    ["api.test.ts", "api.ts"],
  );
  assert.match(git(env, repo, "status", "--porcelain"), /docs\.md/);

  // The same plan in German and dark, all three files staged again.
  git(env, repo, "reset", "-q", "--soft", "HEAD~1");
  git(env, repo, "add", "docs.md");
  await restartWith(
    { "pelvark.language.v1": "de", "pelvark.theme.v1": "dark" },
    "3 gestagt",
  );
  await openPlan();
  assert.equal(
    await textOf(browser, '[data-testid="commit-plan"] h2'),
    "In logische Commits aufteilen",
  );
  // The service's own summary and reason stay as it wrote them.
  assert.deepEqual(
    await englishIn(browser, '[data-testid="commit-plan"]', {
      own: [
        "and",
        "its",
        "documentation",
        "code",
        "test",
        "belong",
        "together",
      ],
    }),
    [],
  );
  screenshotScreen("43-split-plan-german-dark");
  await browser.keys(["Escape"]);
  await waitFor(
    "the plan to close",
    async () => !(await exists(browser, '[data-testid="plan-group"]')),
  );

  // The pre-commit review speaks German around the service's own words.
  await clickWhenReady(
    browser,
    '[data-testid="commit-panel"] [data-testid="ai-review"]',
  );
  await waitFor("the German review", async () =>
    browser.execute(() =>
      [...document.querySelectorAll("h2")].some(
        (h2) => h2.textContent.trim() === "KI-Prüfung vor dem Commit",
      ),
    ),
  );
  const reviewPanel = '[role="dialog"][data-testid="ai-review"]';
  assert.match(await textOf(browser, reviewPanel), /mittleres Risiko/);
  assert.deepEqual(
    await englishIn(browser, reviewPanel, {
      own: [
        "one",
        "loose",
        "end",
        "untested",
        "export",
        "nothing",
        "calls",
        "yet",
      ],
    }),
    [],
  );
  screenshotScreen("44-ai-review-german-dark");
  console.log("split end to end: all flows passed");
}, { keyring: true, failureShot: "42-split-failure" });
