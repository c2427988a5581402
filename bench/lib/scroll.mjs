// Shared by the web-view benchmarks: scrolls a list in the page from top to
// end, a step each animation frame, and reports the frame times, the most
// rows in the document at once and the list's own row count. `work` holds,
// for each scroll event, the time from the event to the end of the page's
// update (its handlers and the microtasks they queue): the script's share
// of a frame, apart from style, layout and paint.
// `step` is a number of screens; `maxFrames` caps the run for long lists.
export function scrollFrames(
  browser,
  selector,
  step = 4,
  maxFrames = Infinity,
) {
  return browser.executeAsync(
    (selector, step, maxFrames, done) => {
      const list = document.querySelector(selector);
      const pixels = Math.max(
        list.clientHeight * step,
        list.scrollHeight / maxFrames,
        1,
      );
      const frames = [];
      const work = [];
      let maxRows = 0;
      let eventAt = 0;
      // The capturing listener runs before the page's own, the other after.
      const onEvent = () => (eventAt = performance.now());
      const afterEvent = () =>
        queueMicrotask(() =>
          queueMicrotask(() =>
            queueMicrotask(() => work.push(performance.now() - eventAt)),
          ),
        );
      list.addEventListener("scroll", onEvent, { capture: true });
      list.addEventListener("scroll", afterEvent);
      let last = performance.now();
      const tick = (now) => {
        frames.push(now - last);
        last = now;
        maxRows = Math.max(
          maxRows,
          list.querySelectorAll('[role="option"]').length,
        );
        if (list.scrollTop + list.clientHeight >= list.scrollHeight - 1) {
          list.removeEventListener("scroll", onEvent, { capture: true });
          list.removeEventListener("scroll", afterEvent);
          done({
            frames,
            work,
            maxRows,
            rows: Number(list.dataset.count),
            height: list.clientHeight,
          });
          return;
        }
        list.scrollTop += pixels;
        requestAnimationFrame(tick);
      };
      list.scrollTop = 0;
      requestAnimationFrame((now) => {
        last = now;
        requestAnimationFrame(tick);
      });
    },
    selector,
    step,
    Number.isFinite(maxFrames) ? maxFrames : 1e12,
  );
}
