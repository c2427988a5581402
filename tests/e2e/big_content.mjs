// The big and hostile texts of big-content.e2e.mjs and bench/markdown.sh:
// the stand-in that serves them, and the steps both take with them.
import { spawn } from "node:child_process";
import { openPull, startTeamAppStandIn } from "./hosting_stand_in.mjs";
import { clickWhenReady, saveIntegration } from "./support.mjs";

export const TOKEN = "stand-in-token-9b17c0";
export const COMMENTS = 10_000;
export const BIG_NUMBER = 2;
export const THREAD_NUMBER = 1;
export const REVIEW_NUMBER = 3;
export const EDITOR = '[data-testid="issue-create-description"]';

// Unclosed emphasis, nested brackets and nested quotes.
export const PATHOLOGICAL = [
  ["emphasis", "*a ".repeat(33_333)],
  ["brackets", `${"[".repeat(10_000)}a${"]".repeat(10_000)}`],
  ["quotes", `${"> ".repeat(10_000)}a`],
];

// A build log of 5 MB.
export const BIG = (() => {
  const lines = [];
  let length = 0;
  for (let n = 0; length < 5 * 1024 * 1024; n++) {
    const line = `${String(n).padStart(6, "0")} build step finished, output kept for later reading\n`;
    lines.push(line);
    length += line.length;
  }
  return lines.join("");
})();

// The Gitea-shaped stand-in with the issue of the big description, the
// issue of COMMENTS comments, and a review request with both, all on the
// first page.
export function startBigContentStandIn(work) {
  const at = new Date(Date.now() - 3600_000).toISOString();
  const issue = (number, title, fields) => ({
    id: 700 + number,
    number,
    repository: "team/app",
    title,
    body: "",
    author: "ada",
    state: "open",
    labels: [],
    assignees: [],
    updatedAt: at,
    ...fields,
  });
  const comments = () =>
    Array.from({ length: COMMENTS }, (_, index) => ({
      id: 20_000 + index,
      author: index % 2 ? "ada" : "robot",
      body: `Comment ${index + 1}\n${"More detail on this step. ".repeat(index % 7)}`,
      createdAt: at,
    }));
  return startTeamAppStandIn(
    work,
    TOKEN,
    { feature: { "feature.txt": "new\n" } },
    {
      pulls: [
        openPull(REVIEW_NUMBER, "feature", "Huge review", {
          created: 90,
          updated: 5,
          body: BIG,
          comments: comments(),
        }),
      ],
      issues: [
        issue(BIG_NUMBER, "Huge build log", { body: BIG }),
        issue(THREAD_NUMBER, "Long thread", { comments: comments() }),
      ],
    },
  );
}

// The account saved and the Issues view shown with its rows.
export async function showIssues(browser, service) {
  await saveIntegration(browser, "gitea", service.origin, "robot", TOKEN);
  await clickWhenReady(browser, '[data-testid="view-issues"]');
  await issueRow(browser, BIG_NUMBER).waitForDisplayed({ timeout: 30000 });
}

export const issueRow = (browser, number) =>
  browser.$(`[data-testid="issues-row"][data-number="${number}"]`);

// `text` put on the X clipboard and pasted over the whole of `area`.
export async function pasteInto(browser, env, area, text) {
  const clip = spawn("xclip", ["-i", "-selection", "clipboard"], {
    env,
    stdio: ["pipe", "ignore", "ignore"],
  });
  clip.stdin.end(text);
  await new Promise((done) => clip.on("exit", done));
  await clickWhenReady(browser, area);
  await browser.keys(["Control", "a"]);
  await browser.keys(["Control", "v"]);
}

// What the editor's preview shows: "refused", "shown", or null while it
// works.
export const previewState = (browser) =>
  browser.execute((editor) => {
    const preview = document.querySelector(
      `${editor} [data-testid="markdown-preview"]`,
    );
    if (!preview) return null;
    if (preview.querySelector('[data-testid="markdown-preview-refused"]'))
      return "refused";
    if (preview.querySelector('[data-testid="markdown-preview-rendering"]'))
      return null;
    return preview.children.length > 0 ? "shown" : null;
  }, EDITOR);
