// The main thread's work per frame while a list in the page scrolls. Each
// step takes t0 right before the input (the list's scrollTop set from page
// script), posts a MessageChannel message from the next animation frame's
// callback, and takes t1 when the message arrives: after that frame's
// style, layout and paint. t1 - t0 is the frame's work; the interval
// between animation frames (which cannot go under 16.7 ms at 60 Hz) is kept
// beside it. `script` holds, for each scroll event, the time from the event
// to the end of the page's update (its handlers and the microtasks they
// queue): the script's share of the work.
// `pixels` is the scroll per step (0: the list's height divided into
// `maxSteps` steps, each landing on rows not drawn before); `rows` is the
// selector that counts the rows in the document.
export function frameWork(
  browser,
  selector,
  { pixels = 0, maxSteps = 400, rows = '[role="listitem"]' } = {},
) {
  return browser.executeAsync(
    (selector, pixels, maxSteps, rowSelector, done) => {
      const list = document.querySelector(selector);
      const step =
        pixels > 0
          ? pixels
          : Math.max(list.clientHeight, list.scrollHeight / maxSteps);
      const work = [];
      const script = [];
      const intervals = [];
      let maxRows = 0;
      let steps = 0;
      let t0 = 0;
      let eventAt = 0;
      let lastFrame = 0;
      const onEvent = () => (eventAt = performance.now());
      const afterEvent = () =>
        queueMicrotask(() =>
          queueMicrotask(() =>
            queueMicrotask(() => script.push(performance.now() - eventAt)),
          ),
        );
      list.addEventListener("scroll", onEvent, { capture: true });
      list.addEventListener("scroll", afterEvent);
      const channel = new MessageChannel();
      const input = () => {
        t0 = performance.now();
        list.scrollTop += step;
        steps++;
        requestAnimationFrame((now) => {
          if (lastFrame) intervals.push(now - lastFrame);
          lastFrame = now;
          channel.port2.postMessage(0);
        });
      };
      channel.port1.onmessage = () => {
        work.push(performance.now() - t0);
        maxRows = Math.max(maxRows, list.querySelectorAll(rowSelector).length);
        const atEnd =
          list.scrollTop + list.clientHeight >= list.scrollHeight - 1;
        if (atEnd || steps >= maxSteps) {
          list.removeEventListener("scroll", onEvent, { capture: true });
          list.removeEventListener("scroll", afterEvent);
          channel.port1.close();
          done({
            work,
            script,
            intervals,
            maxRows,
            steps,
            count: Number(list.dataset.count),
            height: list.clientHeight,
          });
          return;
        }
        input();
      };
      list.scrollTop = 0;
      requestAnimationFrame(() =>
        requestAnimationFrame(() => setTimeout(input)),
      );
    },
    selector,
    pixels,
    maxSteps,
    rows,
  );
}

export function percentile(values, q) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

// One line of figures: work p50/p95, the script share and the old interval
// measure, labelled.
export function describeFrames(result) {
  const f = (v) => v.toFixed(1);
  return (
    `work per frame p50 ${f(percentile(result.work, 0.5))} ms, p95 ${f(percentile(result.work, 0.95))} ms ` +
    `(goal p95 < 16), longest ${f(Math.max(...result.work))} ms; ` +
    `script per scroll event p50 ${f(percentile(result.script, 0.5))} ms, p95 ${f(percentile(result.script, 0.95))} ms; ` +
    `frame interval (old measure) p50 ${f(percentile(result.intervals, 0.5))} ms, p95 ${f(percentile(result.intervals, 0.95))} ms; ` +
    `${result.steps} steps, at most ${result.maxRows} rows in the document`
  );
}
