// Yields to the event loop: resolves from a timer of its own, after the
// input, drawing and timers already waiting.
export function nextTask(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

// Yields until the page has drawn what the running task changed: resolves
// from a timer started in the next animation frame, which runs after that
// frame is drawn. A page that draws no frames (a hidden window, or no page
// at all) goes on after `longest` ms.
export function afterFrame(longest = 100): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, longest);
    if (typeof requestAnimationFrame !== 'function') return;
    requestAnimationFrame(() => {
      clearTimeout(timer);
      setTimeout(resolve, 0);
    });
  });
}

// Like `afterFrame`, for work that must not come before the page's next
// frame even when the running task goes on for long (building a view on a
// slow machine): a page on screen waits up to `longest` ms (a second) for
// its frame, and a hidden page, which draws none, goes on in a task of its
// own at once.
export function afterDrawn(longest = 1000): Promise<void> {
  if (typeof document !== 'undefined' && document.visibilityState === 'hidden') return nextTask();
  return afterFrame(longest);
}

// Names a moment of the page's timeline for profiling; only the latest of
// each name is kept.
export function mark(name: string): void {
  if (typeof performance === 'undefined' || typeof performance.mark !== 'function') return;
  performance.clearMarks(name);
  performance.mark(name);
}
