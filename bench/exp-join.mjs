import { makeSandbox, startDriver, waitForMainWindow } from "../tests/e2e/support.mjs";
const { env, remove } = makeSandbox("exp");
const driver = await startDriver(env);
try {
  const browser = await driver.session([]);
  await waitForMainWindow(browser);
  await browser.setTimeout({ script: 120000 });
  const out = await browser.executeAsync(async (repo, done) => {
    const lines = [];
    const time = (name, body) => {
      const all = [];
      for (let i = 0; i < 5; i++) { const t = performance.now(); body(); all.push(performance.now() - t); }
      lines.push(`${name}: min ${Math.min(...all).toFixed(1)} all ${all.map((x) => x.toFixed(0)).join(",")}`);
    };
    const make = (ch) => Array.from({ length: 46 }, (_, i) => (ch + i).repeat(256 * 1024 / 3));
    time("join latin1", () => { const p = make("ab"); const j = p.join(""); j.charCodeAt(j.length >> 1); });
    time("join utf16", () => { const p = make("a\u0101"); const j = p.join(""); j.charCodeAt(j.length >> 1); });
    time("concat latin1", () => { const p = make("ab"); let j = ""; for (const x of p) j += x; j.charCodeAt(j.length >> 1); });
    // A real reply: the bridge's pieces.
    const t0 = performance.now();
    const reply = await window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ command: "open_repository_bundle", args: { path: repo, commitLimit: 51 } }));
    lines.push(`reply head ${reply.slice(0, 60)} after ${(performance.now() - t0).toFixed(0)}`);
    const head = JSON.parse(reply);
    const pieces = [];
    for (let index = 0; index < head.pieces; index++) {
      const t = performance.now();
      pieces.push(await window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ command: "plugin:ipc|piece", args: { reply: head.reply, index } })));
      if (index < 3) lines.push(`piece ${index} ${pieces[index].length} in ${(performance.now() - t).toFixed(1)}`);
    }
    for (let r = 0; r < 3; r++) {
      let t = performance.now();
      const j = pieces.join("");
      const a = performance.now() - t;
      t = performance.now();
      j.charCodeAt(j.length >> 1);
      const b = performance.now() - t;
      t = performance.now();
      let n = 0; for (let i = 0; i < j.length; i += 4096) n += j.charCodeAt(i);
      lines.push(`real join ${a.toFixed(1)} flatten ${b.toFixed(1)} walk ${(performance.now() - t).toFixed(1)}`);
    }
    // Copy pieces to fresh strings and join again.
    const fresh = pieces.map((p) => (" " + p).slice(1));
    for (let r = 0; r < 3; r++) {
      const t = performance.now();
      const j = fresh.join(""); j.charCodeAt(j.length >> 1);
      lines.push(`fresh join ${(performance.now() - t).toFixed(1)}`);
    }
    let non = 0; for (const p of pieces) for (let i = 0; i < p.length; i++) if (p.charCodeAt(i) > 255) { non++; break; }
    lines.push(`pieces with non-latin1: ${non}`);
    done(lines);
  }, process.argv[2]);
  console.log(out.join("\n"));
  await browser.deleteSession();
} finally {
  await driver.stop();
  remove();
}
