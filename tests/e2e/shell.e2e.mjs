// Drives the real program through WebKitWebDriver the way a person would:
// the splash hands over to the main window, commands answer through the real
// bridge, and a later start hands its repository to the running instance.
// Run by run.sh inside a private D-Bus session and an Xvfb display.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import {
  chmodSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { remote } from "webdriverio";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const binary = join(root, "build/quarn");
const shots = join(root, "build/e2e-screenshots");
mkdirSync(shots, { recursive: true });

const sandbox = mkdtempSync(join(tmpdir(), "quarn-e2e-"));
const env = {
  ...process.env,
  HOME: join(sandbox, "home"),
  XDG_DATA_HOME: join(sandbox, "data"),
  XDG_CACHE_HOME: join(sandbox, "cache"),
  XDG_CONFIG_HOME: join(sandbox, "config"),
  GIT_CONFIG_NOSYSTEM: "1",
  GIT_CONFIG_GLOBAL: "/dev/null",
  // A stand-in browser: records the address it was asked to open.
  PATH: `${join(sandbox, "bin")}:${process.env.PATH}`,
  WEBKIT_DISABLE_COMPOSITING_MODE: "1",
};
for (const dir of ["home", "data", "cache", "config", "bin"])
  mkdirSync(join(sandbox, dir));
const opened = join(sandbox, "opened-url");
writeFileSync(
  join(sandbox, "bin/xdg-open"),
  `#!/bin/sh\nprintf '%s' "$1" > "${opened}.tmp"\nmv "${opened}.tmp" "${opened}"\n`,
);
chmodSync(join(sandbox, "bin/xdg-open"), 0o755);

function makeRepository(name) {
  const path = join(sandbox, name);
  mkdirSync(path);
  execFileSync("git", ["init", "-q", "-b", "main", path], { env });
  return path;
}
const firstRepository = makeRepository("first repo");
const laterRepository = makeRepository("later-repo");

function childProcesses(parent) {
  try {
    return readFileSync(`/proc/${parent}/task/${parent}/children`, "utf8")
      .split(" ")
      .filter(Boolean)
      .map(Number);
  } catch {
    return [];
  }
}

function processName(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "";
  }
}

function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

async function waitFor(what, probe, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    last = await probe();
    if (last) return last;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(
    `timed out waiting for ${what} (last: ${JSON.stringify(last)})`,
  );
}

function screenshotScreen(name) {
  try {
    execFileSync("import", ["-window", "root", join(shots, `${name}.png`)], {
      env,
    });
  } catch (error) {
    console.warn(`screen shot ${name} failed: ${error.message}`);
  }
}

// WebDriver screenshots of the view hang under Xvfb, so the screen is taken
// with ImageMagick instead.
// Calls a command through the page's bridge: {value} or {rejected}. (A
// result with an "error" member would read as a WebDriver failure.)
async function invoke(browser, command, args) {
  return browser.executeAsync(
    (command, args, done) => {
      window.__QUARN__.invoke(command, args).then(
        (value) => done({ value }),
        (message) => done({ rejected: message }),
      );
    },
    command,
    args,
  );
}

const port = await freePort();
const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
  env,
  stdio: ["ignore", "inherit", "inherit"],
});
let browser;
let failed = false;
try {
  await waitFor("WebKitWebDriver", async () => {
    try {
      const response = await fetch(`http://127.0.0.1:${port}/status`);
      return response.ok;
    } catch {
      return false;
    }
  });

  browser = await remote({
    hostname: "127.0.0.1",
    port,
    path: "/",
    logLevel: "warn",
    connectionRetryCount: 0,
    connectionRetryTimeout: 120000,
    capabilities: {
      "wdio:enforceWebDriverClassic": true,
      "webkitgtk:browserOptions": {
        binary,
        args: ["--automation", firstRepository],
      },
    },
  });
  // The splash shows for at least 850 ms: catch it on the screen meanwhile.
  for (let shot = 1; shot <= 3; shot++) {
    screenshotScreen(`01-splash-${shot}`);
    await new Promise((r) => setTimeout(r, 150));
  }

  // The splash hands over: the main window becomes visible and the splash window is gone.
  await waitFor("the main window to be shown", () =>
    browser.execute(() => document.visibilityState === "visible"),
  );
  await waitFor("the splash window to be destroyed", async () => {
    const views = await invoke(browser, "plugin:webview|get_all_webviews");
    return JSON.stringify(views.value) === JSON.stringify(["main"])
      ? views
      : null;
  });
  const version = await browser.$('[data-testid="version"]');
  await version.waitForDisplayed();
  assert.equal(await version.getText(), "Quarn v2026.9.9");
  assert.equal(
    await browser.execute(() => document.documentElement.lang),
    "de",
  );

  // The first start's repository reached the interface through take_startup_repository.
  const startupPath = await browser.$('[data-testid="startup-path"]');
  await startupPath.waitForDisplayed();
  assert.equal(await startupPath.getText(), firstRepository);
  screenshotScreen("02-after-hand-over");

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
    async () => (await startupPath.getText()) === laterRepository,
  );
  assert.deepEqual(await invoke(browser, "take_startup_repository"), {
    value: null,
  });
  screenshotScreen("03-after-later-start");
  console.log("e2e: all checks passed");
} catch (error) {
  failed = true;
  console.error(error);
  screenshotScreen("failure");
} finally {
  if (browser) await browser.deleteSession().catch(() => undefined);
  driver.kill("SIGTERM");
  await new Promise((r) => driver.on("exit", r));
  rmSync(sandbox, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
