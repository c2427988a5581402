// The main thread's work for one frame in the real web view. The interval
// between animation frames never drops under the display's 16.7 ms, so a
// frame is measured by what it costs instead: the action runs at the start
// of an animation frame callback (t0 right before it), and a MessageChannel
// message posted from that same callback arrives once the frame's style,
// layout and paint are done (t1). t1 - t0 is the frame's work.
//
// `installFrameWork(browser)` puts two functions on the page, used from the
// benchmark's own page scripts (the page evaluates no strings):
//   window.__frameWork(action, done): answers the work of one action and,
//     the old figure, the time to a task after the next frame;
//   window.__scrollWork(list, step, maxFrames, done): scrolls the list from
//     top to end, one step each frame, and answers each step's work, the
//     interval between frames (the old figure) and the most rows drawn.
// Both also answer the script's share of each frame and the DOM changes it
// made (mutation records; added or removed nodes count one each).
export function installFrameWork(browser) {
  return browser.execute(() => {
    // The script's share: the page's handlers and the updates they queue,
    // read a few microtasks after the action.
    const afterScript = (then) =>
      queueMicrotask(() =>
        queueMicrotask(() => queueMicrotask(() => then(performance.now()))),
      );
    const afterPaint = (then) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        channel.port1.close();
        then(performance.now());
      };
      channel.port2.postMessage(0);
    };
    // The DOM changes a frame makes: attributes, texts and added or removed
    // nodes, each counted once per record.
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
    window.__frameWork = (action, done) =>
      requestAnimationFrame(() => {
        changes();
        const start = performance.now();
        let script = 0;
        action();
        afterScript((end) => (script = end - start));
        afterPaint((end) => {
          const made = changes();
          requestAnimationFrame(() =>
            setTimeout(
              () =>
                done({
                  work: end - start,
                  script,
                  interval: performance.now() - start,
                  changes: made,
                }),
              0,
            ),
          );
        });
      });
    window.__scrollWork = (list, step, maxFrames, done, rows = 0) => {
      // `rows` > 0 scrolls that many rows a frame (a wheel's pace) for at
      // most `maxFrames` frames instead of reaching the end.
      const rowHeight =
        list.querySelector('[role="option"]')?.offsetHeight ?? 1;
      const pixels =
        rows > 0
          ? rows * rowHeight
          : Math.max(
              list.clientHeight * step,
              list.scrollHeight / maxFrames,
              1,
            );
      let left = rows > 0 ? maxFrames : Infinity;
      const work = [];
      const script = [];
      const intervals = [];
      const touched = [];
      let maxRows = 0;
      let last = 0;
      const tick = (now) => {
        if (last) intervals.push(now - last);
        last = now;
        changes();
        const start = performance.now();
        list.scrollTop = Math.min(list.scrollTop + pixels, list.scrollHeight);
        // The list follows in this same frame; the browser's own scroll
        // event comes a frame later and finds nothing to change.
        list.dispatchEvent(new Event("scroll"));
        afterScript((end) => script.push(end - start));
        afterPaint((end) => {
          work.push(end - start);
          touched.push(changes());
          maxRows = Math.max(
            maxRows,
            list.querySelectorAll('[role="option"]').length,
          );
          left--;
          if (
            left <= 0 ||
            list.scrollTop + list.clientHeight >= list.scrollHeight - 1
          )
            done({
              work,
              script,
              intervals,
              touched,
              maxRows,
              rows: Number(list.dataset.count),
            });
          else requestAnimationFrame(tick);
        });
      };
      list.scrollTop = 0;
      list.dispatchEvent(new Event("scroll"));
      requestAnimationFrame(() => requestAnimationFrame(tick));
    };
  });
}

export const percentile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
