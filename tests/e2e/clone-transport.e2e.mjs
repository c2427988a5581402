// A hosting service chooses the clone address: a Gitea-shaped stand-in lists
// a repository whose clone address is git's command transport ("ext::sh -c
// ..."), for a user whose git configuration allows every transport
// (protocol.allow=always). Picked from the service's list and cloned, the
// dialog shows the refusal, stays open, and the command never runs.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { startRobotStandIn } from "./hosting_stand_in.mjs";
import {
  clickWhenReady,
  exists,
  fillField,
  runE2E,
  saveIntegration,
  screenshotScreen,
  textOf,
  waitFor,
  waitForMainWindow,
  whenStill,
} from "./support.mjs";

await runE2E(
  "clone-transport",
  async ({ sandbox, env, atEnd, session, folder }) => {
    const marker = join(sandbox, "ran");
    const config = join(sandbox, "gitconfig");
    writeFileSync(config, "[protocol]\n\tallow = always\n");
    env.GIT_CONFIG_GLOBAL = config;
    const parent = join(sandbox, "clones");
    mkdirSync(parent);

    const TOKEN = "tok-123";
    const service = await startRobotStandIn(folder("quarn-clone-transport-"), {
      kind: "gitea",
      token: TOKEN,
      repository: {
        id: 9,
        fullName: "org/tool",
        cloneUrl: `ext::sh -c touch% ${marker}`,
      },
      users: [],
      pulls: [],
    });
    atEnd(() => service.close());

    const browser = await session([]);
    const press = (testId) =>
      clickWhenReady(browser, `[data-testid="${testId}"]`);
    await waitForMainWindow(browser);
    await saveIntegration(browser, "gitea", service.origin, "robot", TOKEN);

    await press("dashboard-clone");
    await press("clone-tab-gitea");
    await press("clone-repository");
    await fillField(browser, '[data-testid="clone-parent"]', parent);
    await press("clone-submit");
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
    await whenStill(browser);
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
