// The main thread's work per frame in the real web view, for every
// benchmark that drives the interface. The gap between two animation frames
// never drops under the display's 16.7 ms, so it says little about a step
// that takes less; instead each step is made at the start of a frame,
// inside an animation frame callback (t0 right before the input), and a
// MessageChannel message posted from there arrives only after that frame's
// style, layout and paint (t1). t1 - t0 is the frame's work.
//
// Beside it each frame records:
//   script    the page's handlers and the microtasks they queue (Svelte
//             updates the page in a microtask after the handler);
//   layout    the style and layout forced right after them (what is left
//             of the work is the paint);
//   interval  the old measure, the time from one step's frame to the next;
//   changes   the DOM changes the frame made (attributes, texts and added
//             or removed nodes, each record counted once, or once per node).
//
// A step is one of:
//   { kind: "idle" }                          nothing: the floor of a frame
//   { kind: "scroll", selector, pixels }      scrollTop grows by `pixels`
//   { kind: "scroll", selector, to }          scrollTop set to `to` times
//                                             the list's height
//   { kind: "input", selector, value }        the field's value, then "input"
//   { kind: "click", selector, last, child, shift }
//                                             a click on the element (the
//                                             last match with `last`; its
//                                             first `child` match with
//                                             `child`), with Shift held when
//                                             `shift` is set
//   { kind: "key", selector, key, ctrl }      the element focused, then a
//                                             keydown of `key`
// A scroll sends its event at once so the list updates in the same frame;
// the browser's own event comes a frame later and finds nothing to change.
// The steps run one a frame; the page is given `settle` quiet frames before
// the first. `rows` counts the rows in the document after each frame.
export function frameWork(
  browser,
  steps,
  { settle = 2, rows = '[role="option"]' } = {},
) {
  return browser.executeAsync(
    (steps, settle, rowSelector, done) => {
      const result = {
        work: [],
        script: [],
        layout: [],
        interval: [],
        changes: [],
        maxRows: 0,
      };
      let changed = 0;
      const count = (records) => {
        for (const record of records)
          changed += Math.max(
            1,
            record.addedNodes.length + record.removedNodes.length,
          );
      };
      const observer = new MutationObserver(count);
      observer.observe(document.body, {
        subtree: true,
        childList: true,
        attributes: true,
        characterData: true,
      });
      // The changes since the last call.
      const changes = () => {
        count(observer.takeRecords());
        const made = changed;
        changed = 0;
        return made;
      };
      const find = (step) => {
        const all = document.querySelectorAll(step.selector);
        const match = step.last ? all[all.length - 1] : all[0];
        const element = step.child ? match?.querySelector(step.child) : match;
        if (!element) throw new Error(`no element for ${step.selector}`);
        return element;
      };
      const act = (step) => {
        if (step.kind === "idle") return;
        const element = find(step);
        if (step.kind === "scroll") {
          element.scrollTop =
            step.to === undefined
              ? element.scrollTop + step.pixels
              : element.scrollHeight * step.to;
          element.dispatchEvent(new Event("scroll"));
        } else if (step.kind === "input") {
          element.value = step.value;
          element.dispatchEvent(new Event("input", { bubbles: true }));
        } else if (step.kind === "key") {
          element.focus();
          element.dispatchEvent(
            new KeyboardEvent("keydown", {
              key: step.key,
              ctrlKey: Boolean(step.ctrl),
              bubbles: true,
              cancelable: true,
            }),
          );
        } else if (step.shift)
          element.dispatchEvent(
            new MouseEvent("click", {
              bubbles: true,
              cancelable: true,
              shiftKey: true,
            }),
          );
        else element.click();
      };
      const finish = (error) => {
        observer.disconnect();
        done(error ? { error: String(error) } : result);
      };
      let previous = 0;
      const run = (index) => {
        if (index === steps.length) {
          finish();
          return;
        }
        requestAnimationFrame((now) => {
          result.interval.push(previous > 0 ? now - previous : NaN);
          previous = now;
          changes();
          const t0 = performance.now();
          try {
            act(steps[index]);
          } catch (failure) {
            finish(failure);
            return;
          }
          queueMicrotask(() =>
            queueMicrotask(() =>
              queueMicrotask(() => {
                const laid = performance.now();
                result.script.push(laid - t0);
                void document.documentElement.offsetHeight;
                result.layout.push(performance.now() - laid);
              }),
            ),
          );
          const channel = new MessageChannel();
          channel.port1.onmessage = () => {
            result.work.push(performance.now() - t0);
            channel.port1.close();
            result.changes.push(changes());
            result.maxRows = Math.max(
              result.maxRows,
              document.querySelectorAll(rowSelector).length,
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
    rows,
  );
}

// The scroll of a list from the top towards its end: `pixels` a step, or
// `screens` of the list's height a step; at most `maxSteps` steps, and never
// shorter than the list's whole height divided into `maxSteps`.
export async function scrollSteps(
  browser,
  selector,
  { screens = 0, pixels = 0, maxSteps = 400, endToEnd = true } = {},
) {
  const { height, clientHeight } = await browser.execute((selector) => {
    const list = document.querySelector(selector);
    list.scrollTop = 0;
    list.dispatchEvent(new Event("scroll"));
    return { height: list.scrollHeight, clientHeight: list.clientHeight };
  }, selector);
  const step =
    pixels > 0
      ? pixels
      : Math.max(clientHeight * screens, endToEnd ? height / maxSteps : 0, 1);
  const count = Math.min(
    maxSteps,
    Math.max(1, Math.ceil((height - clientHeight) / step)),
  );
  return Array.from({ length: count }, () => ({
    kind: "scroll",
    selector,
    pixels: step,
  }));
}

// Each prefix of `text` typed into the field, one a step.
export const typingSteps = (selector, text) =>
  Array.from({ length: text.length }, (_, index) => ({
    kind: "input",
    selector,
    value: text.slice(0, index + 1),
  }));

export function percentile(values, q) {
  const known = values.filter((value) => Number.isFinite(value));
  if (known.length === 0) return NaN;
  const sorted = known.sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

// The frames whose index leaves `offset` when divided by `every`: one kind
// of step out of steps that alternate.
export function pickFrames(result, every, offset) {
  const take = (values) => values.filter((_, i) => i % every === offset);
  return {
    ...result,
    work: take(result.work),
    script: take(result.script),
    layout: take(result.layout),
    interval: take(result.interval),
    changes: take(result.changes),
  };
}

// Concatenates the frames of several runs of the same steps.
export function joinFrames(results) {
  const join = (key) => results.flatMap((result) => result[key]);
  return {
    work: join("work"),
    script: join("script"),
    layout: join("layout"),
    interval: join("interval"),
    changes: join("changes"),
    maxRows: Math.max(...results.map((result) => result.maxRows)),
    cpu: results.every((result) => result.cpu != null)
      ? results.reduce((sum, result) => sum + result.cpu, 0) / results.length
      : null,
  };
}

// One line: the percentiles of each measure, the number of frames and, when
// measured, the page's CPU time per frame.
export function describeFrames({
  work,
  script,
  layout,
  interval,
  changes,
  maxRows,
  cpu,
}) {
  const ms = (values, q) => {
    const value = percentile(values, q);
    return Number.isNaN(value) ? "-" : value.toFixed(1);
  };
  return (
    `work per frame p50 ${ms(work, 0.5)} ms, p95 ${ms(work, 0.95)} ms, ` +
    `longest ${ms(work, 1)} ms; script p50 ${ms(script, 0.5)} ms, ` +
    `p95 ${ms(script, 0.95)} ms; style and layout p50 ${ms(layout, 0.5)} ms, ` +
    `p95 ${ms(layout, 0.95)} ms; ${ms(changes, 0.5).replace(".0", "")} DOM ` +
    `changes a frame (median); frame interval (old measure) ` +
    `p50 ${ms(interval, 0.5)} ms, p95 ${ms(interval, 0.95)} ms ` +
    `(${work.length} frames)` +
    (maxRows ? `; at most ${maxRows} rows in the document` : "") +
    (cpu == null ? "" : `; page main-thread CPU ${cpu.toFixed(1)} ms a frame`)
  );
}

// The page's longest stall from now on: the longest gap between ticks of a
// 10 ms timer, how long a key or click could wait for the page.
export const startStallWatch = (browser) =>
  browser.execute(() => {
    window.__stall = 0;
    let last = performance.now();
    window.__ticker = setInterval(() => {
      const now = performance.now();
      window.__stall = Math.max(window.__stall, now - last);
      last = now;
    }, 10);
  });

// The longest stall since startStallWatch, in milliseconds; the watch ends.
export const stopStallWatch = (browser) =>
  browser.execute(() => {
    clearInterval(window.__ticker);
    return window.__stall;
  });
