// The start-up request asked for by the page's entry, before the interface's
// code has loaded: the backend answers while that code is read. The first
// take of the request uses these answers instead of asking again.
import type { Caller } from './commands';
import type { StartupCloneRequest } from './types';

export type StartupAnswers = [
  PromiseSettledResult<string | null>,
  PromiseSettledResult<StartupCloneRequest | null>,
];

export function askStartup(call: Caller): Promise<StartupAnswers> {
  return Promise.allSettled([call('take_startup_repository'), call('take_startup_clone')]);
}

let early: Promise<StartupAnswers> | null = null;

export function takeEarly(call: Caller): void {
  early ??= askStartup(call);
}

// The early answers, once; null when none were asked for or they are used.
export function claimEarly(): Promise<StartupAnswers> | null {
  const answers = early;
  early = null;
  return answers;
}
