// The hosting views race each backend call against a limit of their own;
// once the limit is reached the call fails with the view's text and its
// late answer is ignored (the call itself is never cancelled).
export type TimeLimit = <T>(work: Promise<T>, ms: number, message: string) => Promise<T>;

export const withTimeLimit: TimeLimit = (work, ms, message) =>
  new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(message)), ms);
    work.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (failure: unknown) => {
        clearTimeout(timer);
        reject(failure instanceof Error ? failure : new Error(String(failure)));
      },
    );
  });

// For tests and callers without limits.
export const noTimeLimit: TimeLimit = (work) => work;
