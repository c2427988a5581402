// A hosting service chooses the clone address: a Gitea-shaped stand-in lists
// a repository whose clone address is git's command transport ("ext::sh -c
// ..."), for a user whose git configuration allows every transport
// (protocol.allow=always). Picked from the service's list and cloned, the
// dialog shows the refusal, stays open, and the command never runs.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import {
  clickWhenReady,
  exists,
  runE2E,
  saveIntegration,
  screenshotScreen,
  sleep,
  textOf,
  waitFor,
  waitForMainWindow,
} from "./support.mjs";

await runE2E(
  "clone-transport",
  async ({ sandbox, env, atEnd, session }) => {
    const marker = join(sandbox, "ran");
    const config = join(sandbox, "gitconfig");
    writeFileSync(config, "[protocol]\n\tallow = always\n");
    env.GIT_CONFIG_GLOBAL = config;
    const parent = join(sandbox, "clones");
    mkdirSync(parent);

    const service = createServer((request, response) => {
      const url = new URL(request.url, "http://x");
      const listed =
        url.pathname === "/api/v1/user/repos" &&
        url.searchParams.get("page") === "1";
      response.writeHead(200, { "Content-Type": "application/json" });
      response.end(
        JSON.stringify(
          listed
            ? [
                {
                  id: 9,
                  name: "tool",
                  full_name: "org/tool",
                  description: "Build tools",
                  clone_url: `ext::sh -c touch% ${marker}`,
                  ssh_url: "",
                  html_url: "http://127.0.0.1/org/tool",
                  updated_at: "",
                  private: false,
                },
              ]
            : [],
        ),
      );
    });
    await new Promise((done) => service.listen(0, "127.0.0.1", done));
    atEnd(() => service.close());
    const base = `http://127.0.0.1:${service.address().port}`;

    // Real clicks and keys, each once the control is ready for them.
    const press = async (browser, testId) => {
      const element = await browser.$(`[data-testid="${testId}"]`);
      await clickWhenReady(browser, element);
    };
    const type = async (browser, testId, text) => {
      const element = await browser.$(`[data-testid="${testId}"]`);
      await element.waitForClickable({ timeout: 30000 });
      await element.setValue(text);
    };

    const browser = await session([]);
    await waitForMainWindow(browser);
    await saveIntegration(browser, "gitea", base, "robot", "tok-123");

    await press(browser, "dashboard-clone");
    await press(browser, "clone-tab-gitea");
    await press(browser, "clone-repository");
    await type(browser, "clone-parent", parent);
    await press(browser, "clone-submit");
    const refusal =
      "Remote URL must not use a command transport (ext:: or fd::).";
    await waitFor(
      "the refusal in the dialog",
      async () =>
        (await textOf(browser, '[data-testid="clone-error"]')) === refusal,
    );
    await waitFor("the dialog to be ready again", () =>
      browser.execute(
        () => !document.querySelector('[data-testid="clone-submit"]').disabled,
      ),
    );
    await sleep(600);
    screenshotScreen("clone-transport-refused");
    assert.ok(
      await exists(browser, '[data-testid="clone-dialog"]'),
      "the dialog stays open",
    );
    assert.ok(!existsSync(marker), "the listed command never ran");
    assert.deepEqual(readdirSync(parent), [], "no folder was made");
    console.log("e2e clone-transport: all checks passed");
  },
  { keyring: true },
);
