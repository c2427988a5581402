import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MAX_INLINE_PREVIEW, PREVIEW_TIME_LIMIT_MS } from '../logic/markdownPreview';
import { WorkerMarkdownRenderer } from './markdownRenderer';

// A worker that answers only when the test says so.
class FakeWorker {
  static made: FakeWorker[] = [];
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  posted: { id: number; text: string }[] = [];
  terminated = false;
  constructor() {
    FakeWorker.made.push(this);
  }
  postMessage(message: { id: number; text: string }) {
    this.posted.push(message);
  }
  terminate() {
    this.terminated = true;
  }
  answer(html: string) {
    const { id } = this.posted.at(-1)!;
    this.onmessage?.({ data: { id, outcome: { kind: 'html', html } } } as MessageEvent);
  }
  fail() {
    this.onerror?.({ preventDefault() {} } as ErrorEvent);
  }
}

describe('the preview renderer', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    FakeWorker.made = [];
  });
  afterEach(() => vi.useRealTimers());

  it('answers with the worker output and keeps the worker for the next text', async () => {
    const render = new WorkerMarkdownRenderer(() => new FakeWorker() as unknown as Worker);
    const first = render.render('a');
    FakeWorker.made[0].answer('<p>a</p>');
    expect(await first).toEqual({ kind: 'html', html: '<p>a</p>' });
    const second = render.render('b');
    FakeWorker.made[0].answer('<p>b</p>');
    expect(await second).toEqual({ kind: 'html', html: '<p>b</p>' });
    expect(FakeWorker.made).toHaveLength(1);
  });

  it('refuses a text still parsing at the time limit and ends its worker', async () => {
    const render = new WorkerMarkdownRenderer(() => new FakeWorker() as unknown as Worker);
    const stuck = render.render('*a '.repeat(30_000));
    vi.advanceTimersByTime(PREVIEW_TIME_LIMIT_MS);
    expect(await stuck).toEqual({ kind: 'refused' });
    expect(FakeWorker.made[0].terminated).toBe(true);
    // The next text gets a fresh worker.
    const next = render.render('b');
    FakeWorker.made[1].answer('<p>b</p>');
    expect(await next).toEqual({ kind: 'html', html: '<p>b</p>' });
  });

  it('gives way to a newer text: the older render ends without an outcome', async () => {
    const render = new WorkerMarkdownRenderer(() => new FakeWorker() as unknown as Worker);
    const older = render.render('a');
    const newer = render.render('b');
    expect(await older).toBeNull();
    expect(FakeWorker.made[0].terminated).toBe(true);
    FakeWorker.made[1].answer('<p>b</p>');
    expect(await newer).toEqual({ kind: 'html', html: '<p>b</p>' });
  });

  it.each([
    ['a short text is parsed on the page', 'hello', 'html'],
    ['a longer text is refused', 'x'.repeat(MAX_INLINE_PREVIEW + 1), 'refused'],
  ])('without a worker, %s', async (_, text, kind) => {
    const broken = new WorkerMarkdownRenderer(() => {
      throw new Error('no workers here');
    });
    expect((await broken.render(text))?.kind).toBe(kind);
    const failing = new WorkerMarkdownRenderer(() => new FakeWorker() as unknown as Worker);
    const pending = failing.render(text);
    FakeWorker.made.at(-1)!.fail();
    expect((await pending)?.kind).toBe(kind);
  });
});
