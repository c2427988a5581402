// Drives the real program through WebKitWebDriver the way a person would:
// the splash hands over to the main window, commands answer through the real
// bridge, and a later start hands its repository to the running instance.
// Run by run.sh inside a private D-Bus session and an Xvfb display.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import {
  binary,
  invoke,
  runE2E,
  screenshotScreen,
  textOf,
  waitFor,
  waitForMainWindow,
} from "./support.mjs";

await runE2E("shell", async ({ sandbox, env, writeProgram, output, session }) => {
  const opened = join(sandbox, "opened-url");
  // A stand-in browser: records the address it was asked to open.
  writeProgram(
    "xdg-open",
    `#!/bin/sh\nprintf '%s' "$1" > "${opened}.tmp"\nmv "${opened}.tmp" "${opened}"\n`,
  );

  function makeRepository(name) {
    const path = join(sandbox, name);
    mkdirSync(path);
    execFileSync("git", ["init", "-q", "-b", "main", path], { env });
    return path;
  }
  const firstRepository = makeRepository("first repo");
  const laterRepository = makeRepository("later-repo");

  // Of the visible windows titled "Quarn", the 460 × 420 one is the splash
  // and any other the main window. The splash's name and icon are the only
  // near-white pixels on its dark page: once they show, the page has painted.
  // "none" while no window shows yet, "gone" once only the main one does.
  function splashState() {
    const run = (program, ...args) =>
      execFileSync(program, args, { encoding: "utf8" }).trim();
    let ids;
    try {
      ids = run("xdotool", "search", "--onlyvisible", "--name", "^Quarn$");
    } catch {
      return "none"; // xdotool exits 1 when nothing matches
    }
    let mainShown = false;
    for (const id of ids.split("\n")) {
      let geometry;
      try {
        geometry = Object.fromEntries(
          run("xdotool", "getwindowgeometry", "--shell", id)
            .split("\n")
            .map((line) => line.split("=")),
        );
      } catch {
        continue; // closed meanwhile
      }
      if (geometry.WIDTH !== "460" || geometry.HEIGHT !== "420") {
        mainShown = true;
        continue;
      }
      const { X, Y, WIDTH, HEIGHT } = geometry;
      const brightest = Number(
        run("import", "-window", "root", "-crop", `${WIDTH}x${HEIGHT}+${X}+${Y}`,
          "-format", "%[fx:maxima]", "info:"),
      );
      return brightest > 0.9 ? "painted" : "empty";
    }
    return mainShown ? "gone" : "none";
  }

  // Everything the program prints, for the start-up check below.
  let browser;
  browser = await session([firstRepository]);
  // The splash shows while the main window starts: catch it meanwhile.
  // It shows once its page has painted, never as an empty dark frame (one
  // look may fall between the window's mapping and its first draw).
  const looks = [];
  const splash = await waitFor(
    "the splash page painted, or the splash gone",
    () => {
      const state = splashState();
      if (state === "painted" || state === "empty") looks.push(state);
      // On a loaded machine the splash may paint shortly before it closes.
      if (state === "painted") screenshotScreen("01-splash-1");
      return state === "painted" || state === "gone" ? state : false;
    },
    30000,
  );
  assert.equal(splash, "painted", "the splash closed before its page painted");
  assert.ok(
    looks.filter((state) => state === "empty").length <= 1,
    `the splash showed an empty window: ${looks.join(", ")}`,
  );
  for (let shot = 2; shot <= 3; shot++) {
    screenshotScreen(`01-splash-${shot}`);
    await new Promise((r) => setTimeout(r, 150));
  }

  // The splash hands over: the main window becomes visible and the splash window is gone.
  await waitForMainWindow(browser);
  const version = await browser.$('[data-testid="version"]');
  await version.waitForDisplayed();
  assert.equal(await version.getText(), "Quarn v2026.9.9");
  // The page shell says "de" until the interface applies the stored
  // language, English by default.
  assert.equal(
    await browser.execute(() => document.documentElement.lang),
    "en",
  );

  // The two bundled families were loaded before the interface was built:
  // text never waited on the system's font matching.
  assert.deepEqual(
    await browser.execute(() =>
      [...document.fonts]
        .filter((face) => face.status === "loaded")
        .map((face) => face.family.replace(/["']/g, ""))
        .sort(),
    ),
    ["Cascadia Code", "Inter"],
  );

  // The first start's repository reached the interface through take_startup_repository
  // and opened.
  await waitFor(
    "the first repository",
    async () =>
      (await textOf(browser, '[data-testid="summary-path"]')) ===
      firstRepository,
  );
  screenshotScreen("02-after-hand-over");

  // Without an update service the start stays quiet: the shell refuses the
  // interface's update check, and no toast, error toast or log line follows.
  assert.deepEqual(await invoke(browser, "plugin:updater|check"), {
    rejected: "Command plugin:updater|check not allowed by ACL",
  });
  await new Promise((r) => setTimeout(r, 500));
  for (const quiet of ["update-toast", "error-toast"])
    assert.equal(
      await browser.$(`[data-testid="${quiet}"]`).isExisting(),
      false,
      `${quiet} shown at start`,
    );
  const updateLines = output.text
    .split("\n")
    .filter((line) => /updat/i.test(line));
  assert.deepEqual(updateLines, [], "log lines about updates at start");

  // Commands through the real bridge: values, argument errors, refusals.
  assert.deepEqual(await invoke(browser, "take_startup_repository"), {
    value: null,
  });
  assert.deepEqual(
    await invoke(browser, "set_sync_badge", {
      ahead: 4294967295,
      behind: 1,
      changes: 5,
    }),
    {
      value: null,
    },
  );
  assert.deepEqual(await invoke(browser, "set_sync_badge", { behind: 1 }), {
    rejected:
      "invalid args `ahead` for command `set_sync_badge`: command set_sync_badge missing required key ahead",
  });
  assert.deepEqual(
    await invoke(browser, "set_sync_badge", {
      ahead: "one",
      behind: 0,
      changes: 0,
    }),
    {
      rejected:
        'invalid args `ahead` for command `set_sync_badge`: invalid type: string "one", expected u32',
    },
  );
  assert.deepEqual(
    await invoke(browser, "open_in_browser", { url: "ftp://example.com" }),
    {
      rejected: "The integration URL must start with http:// or https://.",
    },
  );
  assert.deepEqual(await invoke(browser, "Take_startup_repository"), {
    rejected: "Command Take_startup_repository not found",
  });
  assert.deepEqual(await invoke(browser, "plugin:window|show"), {
    rejected: "Command plugin:window|show not allowed by ACL",
  });
  assert.deepEqual(await invoke(browser, "plugin:app|version"), {
    value: "2026.9.9",
  });
  assert.deepEqual(
    await invoke(browser, "open_in_browser", {
      url: " https://example.com/issues/7/ ",
    }),
    {
      value: null,
    },
  );
  await waitFor("the stand-in browser", () => existsSync(opened));
  assert.equal(readFileSync(opened, "utf8"), "https://example.com/issues/7");

  // The page's content-security policy refuses inline scripts.
  const inlineRan = await browser.executeAsync((done) => {
    const script = document.createElement("script");
    script.textContent = "window.__inlineRan = true;";
    document.head.append(script);
    setTimeout(() => done(window.__inlineRan === true), 100);
  });
  assert.equal(
    inlineRan,
    false,
    "an inline script ran despite the content-security policy",
  );

  // A later start hands its repository over: event, then the interface takes it.
  await browser.execute(() => {
    window.__events = [];
    void window.__QUARN__.listen("open-startup-repository", (message) =>
      window.__events.push(message.event),
    );
  });
  await new Promise((r) => setTimeout(r, 200));
  const later = spawn(binary, [laterRepository], {
    env,
    cwd: sandbox,
    stdio: "inherit",
  });
  const status = await new Promise((done) =>
    later.on("exit", (code) => done(code)),
  );
  assert.equal(status, 0, "the later start should end with status 0");
  await waitFor("the open-startup-repository event", () =>
    browser.execute(() => window.__events.length > 0),
  );
  await waitFor(
    "the handed-over repository",
    async () =>
      (await textOf(browser, '[data-testid="summary-path"]')) ===
      laterRepository,
  );
  assert.deepEqual(await invoke(browser, "take_startup_repository"), {
    value: null,
  });
  screenshotScreen("03-after-later-start");
  console.log("e2e: all checks passed");
}, { sandboxName: "e2e", output: true, failureShot: "failure" });
