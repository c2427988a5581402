// What every end-to-end run needs: a private home for the program, a
// WebKitWebDriver on a free port, sessions that start build/quarn with
// arguments, screenshots of the whole screen, and calls through the bridge.
import { execFileSync, spawn, spawnSync } from "node:child_process";
import {
  chmodSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { remote } from "webdriverio";

export const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
// QUARN_BIN starts another build (side-by-side benchmarks); the file keeps
// the name "quarn", which programPid looks for, with the web-process folder
// beside it.
export const binary = process.env.QUARN_BIN
  ? resolve(process.env.QUARN_BIN)
  : join(root, "build/quarn");
export const shots = join(root, "build/e2e-screenshots");
mkdirSync(shots, { recursive: true });

export function makeSandbox(name) {
  const sandbox = mkdtempSync(join(tmpdir(), `quarn-${name}-`));
  for (const dir of ["home", "data", "cache", "config", "bin"])
    mkdirSync(join(sandbox, dir));
  const env = {
    ...process.env,
    HOME: join(sandbox, "home"),
    XDG_DATA_HOME: join(sandbox, "data"),
    XDG_CACHE_HOME: join(sandbox, "cache"),
    XDG_CONFIG_HOME: join(sandbox, "config"),
    GIT_CONFIG_NOSYSTEM: "1",
    GIT_CONFIG_GLOBAL: "/dev/null",
    // Stand-in programs (a browser, a slow git) come first on the path.
    PATH: `${join(sandbox, "bin")}:${process.env.PATH}`,
    WEBKIT_DISABLE_COMPOSITING_MODE: "1",
  };
  return {
    sandbox,
    env,
    writeProgram(name, text) {
      writeFileSync(join(sandbox, "bin", name), text);
      chmodSync(join(sandbox, "bin", name), 0o755);
    },
    remove: () => rmSync(sandbox, { recursive: true, force: true }),
  };
}

export function git(env, cwd, ...args) {
  return execFileSync("git", args, { cwd, env, encoding: "utf8" });
}

// A new repository on branch main whose commits carry the given author.
export function initRepository(
  env,
  path,
  [name, email] = ["Ada Lovelace", "ada@example.com"],
) {
  mkdirSync(dirname(path), { recursive: true });
  git(env, dirname(path), "init", "-q", "-b", "main", path);
  git(env, path, "config", "user.name", name);
  git(env, path, "config", "user.email", email);
  return path;
}

// Git options that make Ada Lovelace <ada@example.com> the author and
// committer of one command, whatever the repository's configuration says.
export const asAda = [
  "-c",
  "user.name=Ada Lovelace",
  "-c",
  "user.email=ada@example.com",
];

// Writes `text` to `file` in the work tree at `path` and commits it as Ada.
export function commitFile(env, path, file, text, message) {
  writeFileSync(join(path, file), text);
  git(env, path, "add", file);
  git(env, path, ...asAda, "commit", "-q", "-m", message);
}

// An empty bare repository "remote.git" on main in `folder` and a clone of
// it named `cloneName` there; answers both paths.
export function remoteAndClone(env, folder, cloneName) {
  const remote = join(folder, "remote.git");
  git(env, folder, "init", "-q", "--bare", "-b", "main", remote);
  const clone = join(folder, cloneName);
  git(env, folder, "clone", "-q", remote, clone);
  return { remote, clone };
}

// A new repository whose history is written in one go by git fast-import,
// much faster than a commit at a time. `build` receives
// commit(ref, message, files, extra, by): each file is [path, content],
// extra holds further fast-import lines (from, merge), `by` is the [name,
// email] that writes the commit when it is not `author`, and the commit's
// mark comes back. Commit times start at a fixed moment and step by `step`
// seconds. The folder may exist already.
export function importRepository(env, path, author, build, { step = 60 } = {}) {
  mkdirSync(path, { recursive: true });
  initRepository(env, path, author);
  const stream = [];
  let time = 1700000000;
  let mark = 0;
  build((ref, message, files = [], extra = [], [name, email] = author) => {
    time += step;
    mark += 1;
    stream.push(
      `commit ${ref}`,
      `mark :${mark}`,
      `committer ${name} <${email}> ${time} +0000`,
      `data ${Buffer.byteLength(message)}`,
      message,
      ...extra,
    );
    for (const [file, content] of files)
      stream.push(
        `M 644 inline ${file}`,
        `data ${Buffer.byteLength(content)}`,
        content,
      );
    return mark;
  });
  execFileSync("git", ["fast-import", "--quiet"], {
    cwd: path,
    env,
    input: stream.join("\n") + "\n",
  });
  return path;
}

export function childProcesses(parent) {
  try {
    return readFileSync(`/proc/${parent}/task/${parent}/children`, "utf8")
      .split(" ")
      .filter(Boolean)
      .map(Number);
  } catch {
    return [];
  }
}

// A file's text, or "" while it is missing: git replaces a file it writes
// (it is briefly gone), so a wait on the file's new text reads through that.
export function fileText(path) {
  try {
    return readFileSync(path, "utf8");
  } catch {
    return "";
  }
}

// Every file below `folder` whose bytes hold `text`, as UTF-8 or as UTF-16
// (how WebKit keeps local storage). A file gone while the folder is read (a
// journal, a lock) holds nothing.
export function filesHolding(folder, text) {
  const forms = [Buffer.from(text), Buffer.from(text, "utf16le")];
  const found = [];
  for (const entry of readdirSync(folder, { recursive: true })) {
    const path = join(folder, entry);
    try {
      if (!statSync(path).isFile()) continue;
      const bytes = readFileSync(path);
      if (forms.some((form) => bytes.includes(form))) found.push(path);
    } catch {
      // Gone meanwhile.
    }
  }
  return found;
}

export function processName(pid) {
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

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function waitFor(what, probe, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    last = await probe();
    if (last) return last;
    await sleep(100);
  }
  throw new Error(
    `timed out waiting for ${what} (last: ${JSON.stringify(last)})`,
  );
}

// WebDriver screenshots of the view hang under Xvfb, so the screen is taken
// with ImageMagick instead.
export function screenshotScreen(name, env = process.env) {
  try {
    execFileSync("import", ["-window", "root", join(shots, `${name}.png`)], {
      env,
    });
  } catch (error) {
    console.warn(`screen shot ${name} failed: ${error.message}`);
  }
}

// Picks `path` in the program's native file chooser titled `title`: waits
// until the chooser is on screen, gives it the keyboard, types the path into
// its location field and accepts. The keys go through the X server by
// xdotool, outside WebDriver, and the native chooser is GTK's own: xdotool
// can lose keys typed while the window manager hands over the focus, and
// GTK's location completion can take the Return. For those two faults of
// the X input tool alone, an attempt whose Return left the chooser open is
// typed again from a focused window (at most four attempts), until
// `chosen()` holds. With `shot`, the first attempt keeps screenshots of the
// chooser before and after typing.
export async function chooseInNativeDialog(env, title, path, chosen, shot) {
  const xdotool = (...args) =>
    execFileSync("xdotool", args, { env, encoding: "utf8" }).trim();
  const chooserWindow = () => {
    try {
      return xdotool("search", "--onlyvisible", "--name", `^${title}$`)
        .split("\n")
        .filter(Boolean)[0];
    } catch {
      return undefined; // xdotool exits 1 when nothing matches
    }
  };
  for (let attempt = 1; attempt <= 4; attempt++) {
    const id = await waitFor(`the chooser "${title}"`, chooserWindow, 30000);
    xdotool("windowfocus", "--sync", id);
    await sleep(300);
    if (shot && attempt === 1) screenshotScreen(shot, env);
    // A typed "/" opens the location field; a later attempt replaces what
    // the field still holds, and says so in the log.
    if (attempt > 1) {
      console.warn(
        `chooseInNativeDialog "${title}": still open after Return; typing once more (attempt ${attempt})`,
      );
      xdotool("key", "--clearmodifiers", "ctrl+a");
    }
    xdotool("type", "--delay", "30", path);
    await sleep(800);
    // The chooser completes the name inline (selected text); drop that.
    xdotool("key", "Delete");
    if (shot && attempt === 1) screenshotScreen(`${shot}-typed`, env);
    xdotool("key", "Return");
    const deadline = Date.now() + 5000;
    while (Date.now() < deadline) {
      if (await chosen()) return;
      await sleep(100);
    }
    if (!chooserWindow()) break;
  }
  await waitFor(`${path} chosen`, chosen, 30000);
}

// Calls a command through the page's bridge: {value} or {rejected}. (A
// result with an "error" member would read as a WebDriver failure.)
export async function invoke(browser, command, args) {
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

// With `output`, everything the driver and the program print is collected
// in `output.text` (and still passed on).
export async function startDriver(env, output) {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
    env,
    stdio: ["ignore", output ? "pipe" : "inherit", output ? "pipe" : "inherit"],
  });
  if (output) {
    output.text = "";
    for (const [stream, target] of [
      [driver.stdout, process.stdout],
      [driver.stderr, process.stderr],
    ])
      stream.on("data", (chunk) => {
        output.text += chunk.toString();
        target.write(chunk);
      });
  }
  try {
    await waitFor("WebKitWebDriver", async () => {
      try {
        return (await fetch(`http://127.0.0.1:${port}/status`)).ok;
      } catch {
        return false;
      }
    });
  } catch (error) {
    driver.kill("SIGTERM");
    throw error;
  }
  return {
    driver,
    session: (args) =>
      remote({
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
            args: ["--automation", ...args],
          },
        },
      }),
    async stop() {
      driver.kill("SIGTERM");
      await new Promise((r) => driver.on("exit", r));
    },
  };
}

// One end-to-end file from its set-up to its exit. `flow(run)` makes what
// it needs and drives the program. `run` holds the sandbox (`sandbox`,
// `env`, `writeProgram`); `output`, what the driver and the program print
// (in `output.text`, with `{ output: true }`); `session(args)`, which starts
// the program (and the driver, the first time); `folder(prefix)`, a
// temporary folder; `windowManager()`, which starts one on the display;
// and `atEnd(close)`, for a stand-in to stop. With `{ keyring: true }` a
// private keyring runs for the sandbox. A failure, thrown or a failed
// assertion, is printed and leaves the screenshot `failureShot`
// (`${name}-failure`). Whatever happened, the last session, the driver and
// then what the run started (last first) are closed, the sandbox is removed
// (kept after a failure with `keepSandboxOnFailure`), and the process exits
// 1 after a failure, else 0: tests/e2e/run.sh goes by that code.
export async function runE2E(name, flow, options = {}) {
  const {
    sandboxName = `${name}-e2e`,
    keyring = false,
    output: capture = false,
    failureShot = `${name}-failure`,
    keepSandboxOnFailure = false,
  } = options;
  const box = makeSandbox(sandboxName);
  const closers = [];
  const output = {};
  let driver;
  let browser;
  let failed = false;
  const run = {
    ...box,
    output,
    async session(args = []) {
      driver ??= startDriver(box.env, capture ? output : undefined);
      browser = await (await driver).session(args);
      return browser;
    },
    folder(prefix) {
      const path = mkdtempSync(join(tmpdir(), prefix));
      closers.push(() => rmSync(path, { recursive: true, force: true }));
      return path;
    },
    atEnd(close) {
      closers.push(close);
    },
    // Xvfb has no window manager; maximising a window needs one.
    async windowManager() {
      const manager = spawn("openbox", ["--sm-disable"], {
        env: box.env,
        stdio: "ignore",
      });
      closers.push(() => manager.kill("SIGTERM"));
      await sleep(500);
    },
  };
  try {
    if (keyring) {
      const daemon = await startKeyring(box.env, box.sandbox);
      closers.push(() => daemon.kill("SIGTERM"));
    }
    await flow(run);
  } catch (error) {
    failed = true;
    console.error(error);
    screenshotScreen(failureShot);
  } finally {
    await browser?.deleteSession().catch(() => undefined);
    const started = await driver?.catch(() => undefined);
    await started?.stop();
    for (const close of closers.reverse()) {
      try {
        await close();
      } catch (error) {
        console.warn(`${name}: closing after the run failed: ${error.message}`);
      }
    }
    if (!(failed && keepSandboxOnFailure)) box.remove();
  }
  process.exit(failed ? 1 : 0);
}

// The program the driver started: the quarn process below the driver.
export function programPid(driver) {
  return childProcesses(driver.pid).find((pid) => processName(pid) === "quarn");
}

// A later start of the program with a path: it hands the path to the
// running instance and ends; resolves with its exit code.
export function startLater(env, cwd, path) {
  return new Promise((done) => {
    const later = spawn(binary, [path], { env, cwd, stdio: "inherit" });
    later.on("exit", (code) => done(code));
  });
}

// Waits until the main window has taken over from the splash window. A
// first start asks about analytics; unless the check is about that notice,
// it is answered (declined) so that it does not cover the window.
export async function waitForMainWindow(browser, { keepNotice = false } = {}) {
  await waitFor("the main window to be shown", () =>
    browser.execute(() => document.visibilityState === "visible"),
  );
  await waitFor("the splash window to be destroyed", async () => {
    const views = await invoke(browser, "plugin:webview|get_all_webviews");
    return JSON.stringify(views.value) === JSON.stringify(["main"])
      ? views
      : null;
  });
  // The X pointer starts in the middle of the screen, where it would hover
  // a row's button (and show its tooltip) in the screenshots.
  parkPointer();
  if (keepNotice) return;
  const notice = '[data-testid="analytics-notice-continue"]';
  if (await browser.$(notice).isExisting()) {
    await clickWhenReady(browser, notice);
    await waitFor("the analytics notice to close", async () =>
      browser.execute((notice) => !document.querySelector(notice), notice),
    );
  }
}

// Moves the X pointer to the screen's last corner, off every control, so
// that no hover look or tooltip shows in the screenshots that follow.
export function parkPointer(env = process.env) {
  try {
    const xdotool = (...args) =>
      execFileSync("xdotool", args, { env, encoding: "utf8" }).trim();
    const [width, height] = xdotool("getdisplaygeometry").split(/\s+/);
    xdotool("mousemove", String(Number(width) - 1), String(Number(height) - 1));
  } catch (error) {
    console.warn(`parking the pointer failed: ${error.message}`);
  }
}

// Where the element `target` (a selector, or an element whose selector is
// unknown) stands, asked in the page: "missing", "disabled", "hidden",
// "covered by ..." while a user could not press it, else its box. An
// element clipped from view is scrolled to, as a user would scroll to it.
const pressable = (browser, target) =>
  browser.execute((target) => {
    const element =
      typeof target === "string" ? document.querySelector(target) : target;
    if (!element || !element.isConnected) return "missing";
    if (
      element.disabled ||
      element.closest("[inert], fieldset:disabled") ||
      element.getAttribute("aria-disabled") === "true"
    )
      return "disabled";
    const box = element.getBoundingClientRect();
    const style = getComputedStyle(element);
    if (
      box.width === 0 ||
      box.height === 0 ||
      style.visibility === "hidden" ||
      style.pointerEvents === "none"
    )
      return "hidden";
    const x = Math.min(Math.max(box.left + box.width / 2, 0), innerWidth - 1);
    const y = Math.min(Math.max(box.top + box.height / 2, 0), innerHeight - 1);
    const hit = document.elementFromPoint(x, y);
    if (hit === element || element.contains(hit))
      return [box.left, box.top, box.width, box.height].map(Math.round).join();
    // Partly out of its scrolled box (or the window): a user scrolls first.
    element.scrollIntoView({ block: "nearest", inline: "nearest" });
    const name = (node) =>
      node
        ? `${node.tagName.toLowerCase()}${node.dataset?.testid ? `[${node.dataset.testid}]` : ""}${node.className && typeof node.className === "string" ? `.${node.className.split(/\s+/).slice(0, 3).join(".")}` : ""}`
        : "nothing";
    return `covered by ${name(hit)}`;
  }, target);

// Waits until a user could press the element `selector` (or the element
// handle): it is there, enabled, shown, not covered by anything at its
// centre, and standing still (no slide or fade moving it) over two looks.
// Answers its WebDriver element.
export async function whenPressable(browser, selector, timeoutMs = 30000) {
  let element =
    typeof selector === "string" ? await browser.$(selector) : await selector;
  let before = "";
  await waitFor(
    `${typeof selector === "string" ? selector : "the element"} to be pressable`,
    async () => {
      // A handle taken before its element was shown names nothing: it is
      // looked up again, under its parent, until the element is there.
      if (typeof selector !== "string" && !element.elementId && element.parent)
        element = await element.parent.$(element.selector);
      const state =
        typeof selector === "string"
          ? await pressable(browser, selector)
          : await pressable(browser, element).catch(() => "missing");
      const settled = /^[-\d]/.test(state) && state === before;
      before = state;
      return settled;
    },
    timeoutMs,
  ).catch(async (error) => {
    const state =
      typeof selector === "string"
        ? await pressable(browser, selector)
        : await pressable(browser, element).catch(() => "missing");
    throw new Error(`${error.message}; it is ${state}`);
  });
  return typeof selector === "string" ? browser.$(selector) : element;
}

// Presses the element once, as a user does: waits until it is pressable
// (see whenPressable), then one real click through WebDriver. Answers true,
// so `assert.ok(await clickWhenReady(...))` reads as before.
export async function clickWhenReady(browser, selector, timeoutMs = 30000) {
  const element = await whenPressable(browser, selector, timeoutMs);
  await element.click();
  return true;
}

// Presses the element twice in quick succession (a double-click) once it is
// pressable.
export async function doubleClickWhenReady(browser, selector) {
  const element = await whenPressable(browser, selector);
  await element.doubleClick();
  return true;
}

// A real right-click near the element's top left corner (where a user
// right-clicks a row, off its buttons) once it is pressable; answers true.
// It goes through the X server (xdotool), not WebDriver: WebKitWebDriver
// releases a right button as a left one (mouseup and click with button 0),
// and that click closes the menu the press has just opened. The pointer is
// first seen over the element in the page, so a click lands nowhere else.
export async function contextClickWhenReady(browser, selector) {
  await whenPressable(browser, selector);
  const point = await browser.execute((selector) => {
    const box = document.querySelector(selector).getBoundingClientRect();
    window.__pointerOver = null;
    window.__pointerWatch?.abort();
    window.__pointerWatch = new AbortController();
    addEventListener(
      "mousemove",
      (event) => {
        window.__pointerOver = event.target.closest?.(selector) !== null;
      },
      { capture: true, signal: window.__pointerWatch.signal },
    );
    return {
      x: Math.round(screenX + box.left + Math.min(20, box.width / 4)),
      y: Math.round(screenY + box.top + Math.min(5, box.height / 4)),
    };
  }, selector);
  const xdotool = (...args) =>
    execFileSync("xdotool", args.map(String), { encoding: "utf8" });
  xdotool("mousemove", point.x + 1, point.y + 1);
  xdotool("mousemove", point.x, point.y);
  await waitFor(`the pointer over ${selector}`, () =>
    browser.execute(() => window.__pointerOver === true),
  );
  xdotool("click", "3");
  await browser.execute(() => window.__pointerWatch?.abort());
  return true;
}

// Presses the first element under `selector` whose text is `text` (or
// matches it, for a RegExp), once it is pressable.
export async function clickText(browser, selector, text) {
  const pattern = text instanceof RegExp ? text : null;
  let target;
  await waitFor(`${selector} reading ${text}`, async () => {
    for (const element of await browser.$$(selector)) {
      const shown = (await element.getProperty("textContent"))?.trim() ?? "";
      if (pattern ? pattern.test(shown) : shown === text) {
        target = element;
        return true;
      }
    }
    return false;
  });
  await whenPressable(browser, target);
  await target.click();
  return true;
}

// Marks the element that `find` (run in the page with `args`) answers, so
// that a real press can reach an element no selector names; answers the
// mark's selector, or null while `find` answers nothing.
let marks = 0;
export async function markElement(browser, find, ...args) {
  const mark = String(++marks);
  const found = await browser.execute(
    `const element = (${find.toString()})(...arguments);
     if (!element) return false;
     element.setAttribute("data-e2e-mark", ${JSON.stringify(mark)});
     return true;`,
    ...args,
  );
  return found ? `[data-e2e-mark="${mark}"]` : null;
}

// Presses the element `find` answers (see markElement) once a user could.
export async function clickFound(browser, what, find, ...args) {
  let selector = null;
  await waitFor(what, async () => {
    selector = await markElement(browser, find, ...args);
    return selector !== null;
  });
  return clickWhenReady(browser, selector);
}

// A real click with Shift held, once the element is pressable.
export async function shiftClickWhenReady(browser, selector) {
  const element = await whenPressable(browser, selector);
  const origin = { "element-6066-11e4-a52e-4f735466cecf": element.elementId };
  await browser.performActions([
    {
      type: "key",
      id: "keyboard",
      actions: [
        { type: "keyDown", value: "\uE008" },
        { type: "pause", duration: 0 },
        { type: "pause", duration: 0 },
        { type: "pause", duration: 0 },
        { type: "keyUp", value: "\uE008" },
      ],
    },
    {
      type: "pointer",
      id: "mouse",
      parameters: { pointerType: "mouse" },
      actions: [
        { type: "pause", duration: 0 },
        { type: "pointerMove", origin, x: 0, y: 0 },
        { type: "pointerDown", button: 0 },
        { type: "pointerUp", button: 0 },
        { type: "pause", duration: 0 },
      ],
    },
  ]);
  await browser.releaseActions();
  return true;
}

// Text of an element even where it is clipped from view.
export const textOf = (browser, selector) =>
  browser.execute(
    (selector) => document.querySelector(selector)?.textContent?.trim() ?? null,
    selector,
  );

// A private gnome-keyring on this run's session bus, unlocked with a
// throw-away password, its files under the sandbox. It ends with the session
// bus, or earlier when the returned child is killed.
export async function startKeyring(env, sandbox) {
  env.XDG_RUNTIME_DIR = join(sandbox, "run");
  mkdirSync(env.XDG_RUNTIME_DIR, { recursive: true, mode: 0o700 });
  const daemon = spawn(
    "gnome-keyring-daemon",
    ["--foreground", "--unlock", "--components=secrets"],
    { env, stdio: ["pipe", "ignore", "inherit"] },
  );
  daemon.stdin.end("quarn-test");
  daemon.unref();
  await waitFor("the keyring on the bus", () =>
    spawnSync(
      "dbus-send",
      [
        "--session",
        "--print-reply",
        "--dest=org.freedesktop.DBus",
        "/",
        "org.freedesktop.DBus.NameHasOwner",
        "string:org.freedesktop.secrets",
      ],
      { env, encoding: "utf8" },
    ).stdout?.includes("boolean true"),
  );
  return daemon;
}

// Asked in the page: element handles go stale while a panel redraws.
export const exists = (browser, selector) =>
  browser.execute(
    (selector) => Boolean(document.querySelector(selector)),
    selector,
  );

// Types `text` key by key into whatever has the keyboard, each key pressed
// and released before the next, as a user types. (WebdriverIO's keys()
// holds every key of its list down before releasing them all: a chord,
// in which a repeated key, such as a second blank, can go missing.) A
// capital or a shifted sign is typed with Shift held, as on a keyboard:
// WebKitWebDriver sends the key without the modifier, and the web view now
// and then reads it through the key map as the unshifted key ("R" as "r").
// A line break is the Enter key.
const SHIFTED = /[A-ZÄÖÜ~!@#$%^&*()_+{}|:"<>?]/;
export async function typeText(browser, text) {
  const keys = browser.action("key");
  for (const key of text) {
    const value = key === "\n" ? "\uE007" : key;
    if (SHIFTED.test(key))
      keys.down("\uE008").down(value).up(value).up("\uE008");
    else keys.down(value).up(value);
  }
  await keys.perform();
}

// Types `text` into the field as a user does: presses into it, selects
// what it holds and types over it with real keys (an empty text deletes
// it), then waits until the field holds exactly that text.
export async function fillField(browser, selector, text) {
  await clickWhenReady(browser, selector);
  const type = async () => {
    await browser.keys(["Control", "a"]);
    await browser.keys(["Backspace"]);
    if (text) await typeText(browser, text);
  };
  // WebKitWebDriver now and then fails to simulate a key sequence on a
  // loaded machine and answers "unknown error" for its actions: a fault of
  // the driver, not of the program. For that answer alone the field is
  // typed over once more (it is selected and replaced, so no key counts
  // twice); any other failure, or a second one, fails the check.
  try {
    await type();
  } catch (error) {
    if (!/unknown error when running "actions"/.test(error.message))
      throw error;
    console.warn(
      `fillField ${selector}: the driver failed to type; typing once more`,
    );
    await type();
  }
  const value = () =>
    browser.execute(
      (selector) => document.querySelector(selector)?.value,
      selector,
    );
  await waitFor(
    `${selector} to read ${JSON.stringify(text)}`,
    async () => (await value()) === text,
  ).catch(async (error) => {
    throw new Error(
      `${error.message}; it reads ${JSON.stringify(await value())}`,
    );
  });
  return true;
}

// The path of the repository the program shows.
export const shownPath = (browser) =>
  textOf(browser, '[data-testid="summary-path"]');

// Whether the program shows the repository at `path` and its opening is
// over: while an opening runs, tab clicks, drags, menus and view changes
// are ignored.
export const openedAt = async (browser, path) =>
  (await shownPath(browser)) === path &&
  (await browser.execute(
    () =>
      document.querySelector('[data-testid="toolbar-fetch"]')?.disabled ===
      false,
  ));

// Hands a path to the running program, as a later start does, and waits
// until it shows that repository.
export async function openInRunningProgram(browser, env, cwd, path) {
  const code = await startLater(env, cwd, path);
  if (code !== 0) throw new Error(`the later start ended with ${code}`);
  await waitFor(`${path} to open`, () => openedAt(browser, path));
}

// The paths of the repository tabs, in tab order.
export const tabPaths = (browser) =>
  browser.execute(() =>
    [...document.querySelectorAll('[data-testid="repo-tab"]')].map(
      (tab) => tab.dataset.path,
    ),
  );

// The test id of the view the main navigation marks as current.
export const activeView = (browser) =>
  browser.execute(
    () =>
      document.querySelector(
        '[data-testid="main-navigation"] [aria-current="page"]',
      )?.dataset.testid ?? "",
  );

// Resolves once the page has no running animation (a panel sliding in,
// colours easing into a new theme), or after 3 s, so that screen shots show
// the settled page. A page still moving after 3 s is said in the log, with
// what moves (a spinner turns for as long as its work runs).
export async function whenStill(browser) {
  const moving = await browser.executeAsync((done) => {
    const started = performance.now();
    const settled = () => {
      const running = document.getAnimations();
      if (running.length === 0) requestAnimationFrame(() => done([]));
      else if (performance.now() - started > 3000)
        done(
          running.map((animation) => {
            const target = animation.effect?.target;
            return `${animation.animationName ?? animation.transitionProperty ?? "animation"} on ${target?.dataset?.testid ?? target?.tagName?.toLowerCase() ?? "?"}`;
          }),
        );
      else requestAnimationFrame(settled);
    };
    requestAnimationFrame(() => requestAnimationFrame(settled));
  });
  if (moving.length > 0)
    console.warn(`whenStill: still moving after 3 s: ${moving.join(", ")}`);
}

// Shows the theme and waits until its colours have settled, so that the
// next screenshot shows it.
export async function showTheme(browser, theme) {
  await browser.execute(
    (theme) => document.documentElement.setAttribute("data-theme", theme),
    theme,
  );
  await whenStill(browser);
}

// Picks the option holding `text` in the select menu that `trigger` opens.
export async function chooseOption(browser, trigger, text) {
  await clickWhenReady(browser, trigger);
  await clickText(
    browser,
    '[data-testid="select-menu-list"] [role="option"]',
    new RegExp(text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")),
  );
}

// Saves a hosting account on the integrations page of the settings: its
// address, user name and token, switched on.
export async function saveIntegration(browser, provider, url, username, token) {
  const click = (testId) =>
    clickWhenReady(browser, `[data-testid="${testId}"]`);
  await click("settings-button");
  await click("settings-page-integrations");
  await click(`integrations-tab-${provider}`);
  await fillField(browser, '[data-testid="integrations-url"]', url);
  await fillField(browser, '[data-testid="integrations-username"]', username);
  await fillField(browser, '[data-testid="integrations-token"]', token);
  await click("integrations-enabled");
  await click("settings-save");
  await waitFor(
    "the settings to close",
    async () => !(await exists(browser, '[data-testid="settings-view"]')),
  );
}

// Words the interface has in English where it also has a German text:
// the English sides of its text pairs, less every word its German sides
// use (branch, commit, push and their kind are German too).
export function englishWords() {
  const sources = [];
  const walk = (folder) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const path = join(folder, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (
        /\.(ts|svelte)$/.test(entry.name) &&
        !/\.spec\.ts$/.test(entry.name) &&
        !path.includes("handbook")
      )
        sources.push(readFileSync(path, "utf8"));
    }
  };
  walk(join(root, "ui/src"));
  const literal = String.raw`(?:'((?:[^'\\\n]|\\.)*)'|"((?:[^"\\\n]|\\.)*)")`;
  const patterns = [
    new RegExp(String.raw`en: ${literal},\s*de: ${literal}`, "g"),
    new RegExp(String.raw`\[\s*${literal},\s*${literal},?\s*\]`, "g"),
    new RegExp(
      String.raw`(?:\bpick\(\s*\w+,|\bt\(|\bde\(|\btext\()\s*${literal},\s*${literal}\s*\)`,
      "g",
    ),
  ];
  const english = new Set();
  const german = new Set();
  const words = (text) => text.toLowerCase().match(/[a-zäöüß]{3,}/g) ?? [];
  for (const source of sources)
    for (const pattern of patterns)
      for (const [, en1, en2, de1, de2] of source.matchAll(pattern)) {
        const en = en1 ?? en2;
        const de = de1 ?? de2;
        if (en === de) continue;
        for (const word of words(en.replace(/\{\w+\}/g, ""))) english.add(word);
        for (const word of words(de.replace(/\{\w+\}/g, ""))) german.add(word);
      }
  // The shell's texts are two tables, the German one below the English.
  const shell = readFileSync(
    join(root, "ui/src/lib/texts/shellTexts.ts"),
    "utf8",
  );
  const [enTable, deTable] = shell.split(/\nconst de\b/);
  for (const [table, into] of [
    [enTable, english],
    [deTable, german],
  ])
    for (const [, text] of table.matchAll(
      // A long text stands on the line below its key.
      /^\s*'[\w.]+':\s*'((?:[^'\\]|\\.)*)',$/gm,
    ))
      for (const word of words(text.replace(/\{\w+\}/g, ""))) into.add(word);
  for (const word of german) english.delete(word);
  return english;
}
let englishCache = null;
const englishOnce = () => (englishCache ??= englishWords());

// Words shown in English in both languages, each where a view says so:
// product and tool names, the navigation, busy labels, the state banners,
// the status bar's health, the worktree cards, the merge and pull choices,
// the palette's git commands, the overview strip of a comparison.
export const ENGLISH_ONLY = [
  ["quarn", "the product"],
  ["dashboard", "main navigation"],
  ["repositories", "main navigation"],
  ["working", "status bar: Working tree clean"],
  ["tree", "status bar: Working tree clean"],
  ["clean", "status bar and worktree cards"],
  ["changed", "status bar: {n} changed files; worktree cards: {n} changed"],
  ["file", "status bar: {n} changed file"],
  ["files", "status bar: {n} changed files"],
  ["fast", "Fast-forward only, No fast-forward"],
  ["forward", "Fast-forward only, No fast-forward"],
  ["only", "Fast-forward only"],
  ["interactive", "palette: Interactive Rebase"],
  ["bisect", "palette: Git Bisect"],
  ["jump", "compare overview: Jump to change"],
  ["drag", "section handles: Drag to move the border"],
  ["move", "section handles: Drag to move the border"],
  ["border", "section handles: Drag to move the border"],
  ["the", "section handles: Drag to move the border"],
  ["double", "section handles: double-click to reset"],
  ["click", "section handles: double-click to reset"],
  ["reset", "section handles: double-click to reset"],
  ["fetch", "Fetch, Pull and Push are the same in German"],
  ["minimize", "window controls"],
  ["maximize", "window controls"],
  ["restore", "window controls"],
  ["close", "window controls"],
  ["compare", "the product name Beyond Compare"],
  ["system", "German as well"],
  ["auto", "German as well"],
  ["start", "German as well (der Start)"],
  ["self", "the provider name GitLab Self-Managed"],
  ["managed", "the provider name GitLab Self-Managed"],
  ["enter", "the key name in the editors' footer: Ctrl/⌘ + Enter"],
];
const ALLOWED = new Set(ENGLISH_ONLY.map(([word]) => word));

// Every visible text of the page (or of one element), with the visible
// elements' placeholders, titles and accessible names.
const shownTexts = (browser, selector) =>
  browser.execute((selector) => {
    const top = selector ? document.querySelector(selector) : document.body;
    if (!top) return [];
    const shown = (element) => {
      const box = element.getBoundingClientRect();
      if (box.width === 0 || box.height === 0) return false;
      const style = getComputedStyle(element);
      return style.visibility !== "hidden" && style.display !== "none";
    };
    const texts = [];
    const walker = document.createTreeWalker(top, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent.trim();
      const parent = node.parentElement;
      if (
        !text ||
        !parent ||
        parent.closest("script, style, pre, code, .font-mono, .xterm")
      )
        continue;
      if (
        parent.closest(
          '[data-testid="commit-summary"], [data-testid="file-list"], [data-testid="changes-lanes"], [data-testid="branch-chip"]',
        )
      )
        continue;
      if (shown(parent) && !text.startsWith("/"))
        texts.push(
          `${text} [${parent.closest("[data-testid]")?.dataset.testid ?? ""}]`,
        );
    }
    for (const element of top.querySelectorAll(
      "[placeholder], [title], [aria-label]",
    ))
      if (shown(element))
        for (const name of ["placeholder", "title", "aria-label"]) {
          const value = element.getAttribute(name);
          if (value && !value.startsWith("/"))
            texts.push(
              `${value} [${element.closest("[data-testid]")?.dataset.testid ?? ""}]`,
            );
        }
    return texts;
  }, selector);

// The English words of the shown texts (of `selector`, or the whole page),
// less the repository's own names (`own`) and the words `allow` lists as
// English in this view ([word, reason] pairs), each with the text it is in.
export async function englishIn(
  browser,
  selector,
  { own = [], allow = [] } = {},
) {
  const english = englishOnce();
  own = new Set(own);
  const here = new Set(allow.map(([word]) => word));
  const found = new Map();
  for (const shownText of await shownTexts(browser, selector)) {
    // A git command line (the handbook's copy buttons) is not a text.
    const text = shownText
      .slice(0, shownText.lastIndexOf(" ["))
      .replace(/\bgit\s.*$/s, "");
    for (const word of text.toLowerCase().match(/[a-zäöüß]{3,}/g) ?? [])
      if (
        english.has(word) &&
        !ALLOWED.has(word) &&
        !here.has(word) &&
        !own.has(word)
      )
        found.set(word, shownText);
  }
  return [...found].map(([word, text]) => `${word} (in "${text}")`);
}

// A German scan across several views: `scan` logs the English words each
// view shows (less `own` and `allow`, as for englishIn) and gathers them in
// `leftOver` by view, which the flow expects empty at its end.
export function germanScan({ own = [], allow = [] } = {}) {
  const leftOver = {};
  return {
    leftOver,
    async scan(browser, name, selector) {
      const words = await englishIn(browser, selector, { own, allow });
      if (words.length > 0) leftOver[name] = words;
      console.log(`german scan: ${name}: ${words.join("; ") || "clean"}`);
    },
  };
}
