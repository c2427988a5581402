import { readdirSync, readFileSync } from "node:fs";

// The main thread's work per frame in the web view, for the explorer, files
// search and blame benchmarks. The gap between two animation frames never
// drops under the display's 16.7 ms, so it says little about a step that
// takes less; instead each step is made at the start of a frame, inside an
// animation frame callback (t0 right before the input), and a MessageChannel
// message posted from there arrives only after that frame's style, layout
// and paint (t1). t1 - t0 is the frame's work. `script` is the share of it
// spent in the page's handlers and the microtasks they queue, `layout` the
// style and layout forced right after them (what is left is the paint);
// `interval` keeps the old measure, the time from one step's frame to the
// next.
//
// A step is one of:
//   { kind: "scroll", selector, pixels }  scrollTop grows by `pixels`; the
//     scroll event is sent at once so the list updates in the same frame
//   { kind: "input", selector, value }    the field's value, then "input"
//   { kind: "click", selector }           a click on the element
// The steps run one a frame; the page is given `settle` quiet frames
// before the first.
export function frameWork(browser, steps, settle = 2) {
  return browser.executeAsync(
    (steps, settle, done) => {
      const work = [];
      const script = [];
      const layout = [];
      const interval = [];
      let maxRows = 0;
      let previous = 0;
      const act = (step) => {
        const element = document.querySelector(step.selector);
        if (!element) throw new Error(`no element for ${step.selector}`);
        if (step.kind === "scroll") {
          element.scrollTop += step.pixels;
          element.dispatchEvent(new Event("scroll"));
        } else if (step.kind === "input") {
          element.value = step.value;
          element.dispatchEvent(new Event("input", { bubbles: true }));
        } else element.click();
      };
      const run = (index) => {
        if (index === steps.length) {
          done({ work, script, layout, interval, maxRows });
          return;
        }
        requestAnimationFrame((now) => {
          interval.push(previous > 0 ? now - previous : NaN);
          previous = now;
          const t0 = performance.now();
          try {
            act(steps[index]);
          } catch (failure) {
            done({ error: String(failure) });
            return;
          }
          // Svelte updates the page in a microtask after the handler.
          // The style and layout are then forced at once, to tell them
          // apart from the paint.
          queueMicrotask(() =>
            queueMicrotask(() =>
              queueMicrotask(() => {
                const laid = performance.now();
                script.push(laid - t0);
                void document.documentElement.offsetHeight;
                layout.push(performance.now() - laid);
              }),
            ),
          );
          const channel = new MessageChannel();
          channel.port1.onmessage = () => {
            work.push(performance.now() - t0);
            channel.port1.close();
            maxRows = Math.max(
              maxRows,
              document.querySelectorAll('[role="option"]').length,
            );
            run(index + 1);
          };
          channel.port2.postMessage(0);
        });
      };
      const wait = (frames) =>
        frames === 0 ? run(0) : requestAnimationFrame(() => wait(frames - 1));
      wait(settle);
    },
    steps,
    settle,
  );
}

// The scroll of a list from top to end, `screens` a step, at most
// `maxSteps` steps.
export async function scrollSteps(browser, selector, screens, maxSteps) {
  const { height, clientHeight } = await browser.execute((selector) => {
    const list = document.querySelector(selector);
    list.scrollTop = 0;
    return { height: list.scrollHeight, clientHeight: list.clientHeight };
  }, selector);
  const pixels = Math.max(clientHeight * screens, height / maxSteps, 1);
  const count = Math.ceil((height - clientHeight) / pixels);
  return Array.from({ length: count }, () => ({
    kind: "scroll",
    selector,
    pixels,
  }));
}

// Each prefix of `text` typed into the field, one a step.
export const typingSteps = (selector, text) =>
  Array.from({ length: text.length }, (_, index) => ({
    kind: "input",
    selector,
    value: text.slice(0, index + 1),
  }));

const percentile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};

// One line: the percentiles of each measure and the number of frames.
export function describeFrames({ work, script, layout, interval, cpu }) {
  const ms = (all, q) => {
    const values = all.filter((value) => !Number.isNaN(value));
    return values.length ? percentile(values, q).toFixed(1) : "-";
  };
  return (
    `work per frame p50 ${ms(work, 0.5)} ms, p95 ${ms(work, 0.95)} ms, ` +
    `longest ${ms(work, 1)} ms; script p50 ${ms(script, 0.5)} ms, ` +
    `p95 ${ms(script, 0.95)} ms; style and layout p50 ${ms(layout, 0.5)} ms, ` +
    `p95 ${ms(layout, 0.95)} ms; frame interval (old measure) ` +
    `p50 ${ms(interval, 0.5)} ms, p95 ${ms(interval, 0.95)} ms ` +
    `(${work.length} frames)` +
    (cpu == null ? "" : `; page main-thread CPU ${cpu.toFixed(1)} ms a frame`)
  );
}

// Linux counts CPU time in hundredths of a second (USER_HZ).
const TICKS_PER_SECOND = 100;

// The CPU time, in ms, the web page's main thread has used so far: the
// WebKitWebProcess below the driver's program. Unlike the times measured in
// the page it hardly grows when other processes hold the cores, so it tells
// a change from noise on a loaded machine. Null where /proc has no answer.
export function pageCpu(driver) {
  const children = (pid) => {
    try {
      return readdirSync(`/proc/${pid}/task`).flatMap((task) =>
        readFileSync(`/proc/${pid}/task/${task}/children`, "utf8")
          .split(" ")
          .filter(Boolean)
          .map(Number),
      );
    } catch {
      return [];
    }
  };
  const below = (pid) => [pid, ...children(pid).flatMap(below)];
  let ticks = 0;
  let found = false;
  for (const pid of below(driver.driver.pid)) {
    try {
      if (
        readFileSync(`/proc/${pid}/comm`, "utf8").trim() !== "WebKitWebProces"
      )
        continue;
      // utime and stime of the main thread, after the name in brackets.
      const stat = readFileSync(`/proc/${pid}/task/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      ticks += Number(fields[11]) + Number(fields[12]);
      found = true;
    } catch {
      // The process ended meanwhile.
    }
  }
  return found ? ticks * (1000 / TICKS_PER_SECOND) : null;
}
