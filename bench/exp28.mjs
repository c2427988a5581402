import { makeSandbox, scriptContextMenu, startDriver, waitFor } from "../tests/e2e/support.mjs";
import { readFileSync, readdirSync } from "node:fs";
import { describeFrames, frameWork, scrollSteps, typingSteps } from "./lib/inspection_frames.mjs";
const { env, remove } = makeSandbox("exp28");
const driver = await startDriver(env);
const shown = (b, s) => b.execute((s) => document.querySelector(s) !== null, s);
const variants = {
  onlydialog: "body { visibility: hidden !important } [role=dialog] { visibility: visible !important } ",
  noshadow: "body { visibility: hidden !important } [role=dialog] { visibility: visible !important }  [role=dialog] { box-shadow: none !important }",
  noround: "body { visibility: hidden !important } [role=dialog] { visibility: visible !important }  [role=dialog] { border-radius: 0 !important }",
  nohistory: "body { visibility: hidden !important } [role=dialog] { visibility: visible !important }  [data-testid=search-files] ~ * { visibility: hidden !important }",
  onlylistrows: "body { visibility: hidden !important } [role=option] { visibility: visible !important }",
  fullnoshadow: "[role=dialog] { box-shadow: none !important }",
  base: "",
};
const mode = process.argv[2];
const kids = (pid) => { let out = []; try { for (const t of readdirSync(`/proc/${pid}/task`)) { try { out.push(...readFileSync(`/proc/${pid}/task/${t}/children`, "utf8").split(" ").filter(Boolean).map(Number)); } catch {} } } catch {} return out; };
const all = (pid) => [pid, ...kids(pid).flatMap(all)];
const comm = (pid) => { try { return readFileSync(`/proc/${pid}/comm`, "utf8").trim(); } catch { return ""; } };
const ticks = (path) => { try { const f = readFileSync(path, "utf8").split(") ")[1].split(" "); return Number(f[11]) + Number(f[12]); } catch { return 0; } };
const cpu = () => { const web = all(driver.driver.pid).filter((p) => comm(p) === "WebKitWebProces"); let main = 0, total = 0; for (const p of web) { main += ticks(`/proc/${p}/task/${p}/stat`); total += ticks(`/proc/${p}/stat`); } const x = kids(process.ppid).filter((p) => comm(p) === "Xvfb"); let xt = 0; for (const p of x) xt += ticks(`/proc/${p}/stat`); return { main: main * 10, total: total * 10, n: web.length, x: xt * 10 }; };
try {
  const repo = mode === "blame" ? process.env.BENCH_BLAME_REPO : process.env.BENCH_FILES_REPO;
  const b = await driver.session([repo]);
  await b.setTimeout({ script: 110000 });
  await waitFor("explorer", () => shown(b, '[data-testid="explorer-row"]'), 180000);
  await waitFor("tree", () => b.execute(() => { const x = document.querySelector('[data-testid="explorer-expand-all"]'); return x && !x.disabled; }));
  await b.execute(() => document.querySelector('[data-testid="explorer-expand-all"]').click());
  let list = '[data-testid="file-list"]';
  if (mode === "keys") {
    await b.executeAsync((done) => {
      document.querySelector('button[title="Global search"]').click();
      const poll = () => {
        document.querySelector('[data-testid="search-tab-files"]')?.click();
        const panel = document.querySelector('[data-testid="search-files"]');
        if (panel?.dataset.ordered === "true") done();
        else setTimeout(poll, 5);
      };
      poll();
    });
  }
  if (mode === "blame") {
    const file = '[data-testid="explorer-row"][data-path="src/long.ts"]';
    await waitFor("file", () => shown(b, file));
    await scriptContextMenu(b, file);
    await waitFor("menu", () => shown(b, '[data-testid="explorer-menu-blame"]'));
    await b.execute(() => document.querySelector('[data-testid="explorer-menu-blame"]').click());
    await waitFor("blame", () => shown(b, '[data-testid="blame-line"]'), 60000);
    list = '[data-testid="blame-lines"]';
  }
  for (const round of [1, 2]) for (const [name, css] of Object.entries(variants)) {
    await b.execute((css) => { let s = document.getElementById("exp"); if (!s) { s = document.createElement("style"); s.id = "exp"; document.head.append(s); } s.textContent = css; }, css);
    const f = '[data-testid="search-file-query"]';
    const steps = mode === "keys" ? [...typingSteps(f, "f0012 txt"), ...typingSteps(f, "d00"), ...typingSteps(f, "txt"), ...typingSteps(f, "f001"), ...typingSteps(f, "d0 f0")] : css === "IDLE" ? Array.from({ length: 80 }, () => ({ kind: "scroll", selector: list, pixels: 0 })) : await scrollSteps(b, list, 1, 80);
    const c0 = cpu();
    const r = await frameWork(b, steps);
    const c1 = cpu();
    if (name === "base") console.log(await b.execute(() => { const d = document.querySelector("[role=dialog]"); const out = []; for (let e = d; e; e = e.parentElement) out.push(e.tagName + "." + e.className.toString().slice(0, 60)); return out.join(" < ") + " | elements: " + document.querySelectorAll("*").length; }));
    console.log(`${mode} ${name}: web main-thread CPU per frame ${((c1.main - c0.main) / steps.length).toFixed(1)} ms, whole web process ${((c1.total - c0.total) / steps.length).toFixed(1)} ms (${c1.n} procs), Xvfb ${((c1.x - c0.x) / steps.length).toFixed(1)} ms; ${describeFrames(r).replace(/frame interval.*/, "")}`);
  }
  await b.deleteSession();
} finally { await driver.stop(); remove(); }
