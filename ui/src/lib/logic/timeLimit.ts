// The hosting views' own limits on a backend call. The call itself is not
// cancelled: when the limit wins, its late answer is simply ignored.

export class TimeLimitError extends Error {}

// How a view waits: the real clock, or a test's.
export interface Clock {
  // Resolves after `ms`; the returned function stops the wait.
  after(ms: number): { done: Promise<void>; stop: () => void };
}

export const realClock: Clock = {
  after(ms) {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const done = new Promise<void>((resolve) => (timer = setTimeout(resolve, ms)));
    return { done, stop: () => clearTimeout(timer) };
  },
};

export async function withTimeLimit<T>(
  clock: Clock,
  work: Promise<T>,
  ms: number,
  message: string,
): Promise<T> {
  const wait = clock.after(ms);
  try {
    return await Promise.race([
      work,
      wait.done.then(() => {
        throw new TimeLimitError(message);
      }),
    ]);
  } finally {
    wait.stop();
  }
}
