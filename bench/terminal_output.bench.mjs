// Driven by bench/terminal_output.sh: opens a repository, shows the terminal
// dock and runs `seq 1 2000000` in its shell, several times. Reports the
// time from the Enter key to the end marker drawn, and the longest gap
// between ticks of a 10 ms page timer while the output streamed.
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import {
  git,
  makeSandbox,
  startDriver,
  waitFor,
  waitForMainWindow,
} from "../tests/e2e/support.mjs";
import { startStallWatch, stopStallWatch } from "./lib/frames.mjs";
import { medianAndMax as stats } from "./lib/timing.mjs";

const runs = Number(process.env.RUNS ?? 3);
const { sandbox, env, remove } = makeSandbox("terminal-bench");
env.SHELL = "/bin/sh";
env.PS1 = "bench> ";
const repo = join(sandbox, "repo");
git(env, sandbox, "init", "-q", "-b", "main", repo);

const screen = (browser) =>
  browser.execute(
    () =>
      document.querySelector(
        '[data-testid="terminal-panel"][data-active="true"] .xterm-rows',
      )?.textContent ?? "",
  );

const driver = await startDriver(env);
let browser;
try {
  browser = await driver.session([repo]);
  await waitForMainWindow(browser);
  await waitFor("the repository", () =>
    browser.execute(
      () => !!document.querySelector('[data-testid="summary-path"]'),
    ),
  );
  await browser.execute(() =>
    document.querySelector('[data-testid="terminal-toggle"]').click(),
  );
  await waitFor("the prompt", async () =>
    (await screen(browser)).includes("bench>"),
  );
  const totals = [];
  const stalls = [];
  for (let run = 0; run < runs; run++) {
    const marker = `end-of-run-${run}`;
    await browser.execute(() =>
      document
        .querySelector(
          '[data-testid="terminal-panel"][data-active="true"] textarea',
        )
        ?.focus(),
    );
    await startStallWatch(browser);
    execFileSync(
      "xdotool",
      [
        "type",
        "--delay",
        "5",
        `clear; ${process.env.BENCH_COMMAND ?? "seq 1 2000000"}; echo ${marker}`,
      ],
      { env },
    );
    const started = Date.now();
    execFileSync("xdotool", ["key", "Return"], { env });
    // The marker on a line of its own is the output, not the typed command.
    await waitFor(
      "the end marker",
      () =>
        browser.execute(
          (marker) =>
            [
              ...(document.querySelector(
                '[data-testid="terminal-panel"][data-active="true"] .xterm-rows',
              )?.children ?? []),
            ].some((row) => row.textContent.trim() === marker),
          marker,
        ),
      300000,
    );
    totals.push(Date.now() - started);
    stalls.push(await stopStallWatch(browser));
  }
  console.log(`terminal: seq 1 2000000 shown whole: ${stats(totals)}`);
  console.log(`terminal: longest page stall meanwhile: ${stats(stalls)}`);
} finally {
  await browser?.deleteSession().catch(() => undefined);
  await driver.stop();
  remove();
}
