// How long the splash window stays: at least `minimum` ms from the start,
// so that it never flashes, and past that only while the first
// repository's view is still being built, up to `longest` ms from the
// start. A view that fails to build counts as ready: its error shows in the
// main window at once.
export interface SplashTimes {
  minimum: number;
  longest: number;
}

export async function holdSplash(
  times: SplashTimes,
  elapsed: () => number,
  view: Promise<unknown>,
  wait: (ms: number) => Promise<void> = (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
): Promise<void> {
  const ready = view.then(
    () => undefined,
    () => undefined,
  );
  const early = times.minimum - elapsed();
  if (early > 0) await wait(early);
  await Promise.race([ready, wait(Math.max(0, times.longest - elapsed()))]);
}
