import type { Clock } from '../logic/messages';

// A clock whose time moves only when the test says so.
export function fakeClock(start = 0) {
  let now = start;
  let timers: { at: number; run: () => void; id: number }[] = [];
  let next = 0;
  const clock: Clock = {
    now: () => now,
    setTimeout: (run, ms) => {
      timers.push({ at: now + ms, run, id: ++next });
      return next;
    },
    clearTimeout: (id) => (timers = timers.filter((timer) => timer.id !== id)),
  };
  const advance = (ms: number) => {
    now += ms;
    const due = timers.filter((timer) => timer.at <= now);
    timers = timers.filter((timer) => timer.at > now);
    for (const timer of due) timer.run();
  };
  return {
    clock,
    advance,
    pending: () => timers.length,
    // When the waiting timers are due, soonest first.
    dueTimes: () => timers.map((timer) => timer.at).sort((a, b) => a - b),
    // Moves the time without running anything (the page slept).
    set: (time: number) => (now = time),
  };
}
