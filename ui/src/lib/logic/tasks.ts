// Yields to the event loop: resolves from a timer of its own, after the
// input, drawing and timers already waiting.
export function nextTask(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}
