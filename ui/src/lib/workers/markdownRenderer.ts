// Runs the preview's Markdown parser in a worker, one text at a time, with
// a time limit: a text still parsing when the limit passes, or when a newer
// text comes, has its worker ended (a parser stuck in a loop cannot be
// asked to stop) and a fresh worker takes the next text. Where no worker
// can start, short texts are parsed on the page and longer ones refused.
import {
  MAX_INLINE_PREVIEW,
  PREVIEW_TIME_LIMIT_MS,
  previewOutcome,
  type PreviewOutcome,
} from '../logic/markdownPreview';
import { withTimeLimit } from '../logic/timeLimit';
import MarkdownWorker from './markdown.worker.ts?worker';

export interface MarkdownRenderer {
  // Null when a newer text or `stop` took the render's place.
  render(text: string): Promise<PreviewOutcome | null>;
  stop(): void;
}

interface Job {
  id: number;
  text: string;
  settle: (outcome: PreviewOutcome | null) => void;
}

export function parseOnPage(text: string): PreviewOutcome {
  return text.length <= MAX_INLINE_PREVIEW ? previewOutcome(text) : { kind: 'refused' };
}

export class WorkerMarkdownRenderer implements MarkdownRenderer {
  #worker: Worker | null = null;
  #job: Job | null = null;
  #nextId = 0;
  #noWorker = false;
  readonly #makeWorker: () => Worker;
  readonly #limitMs: number;

  constructor(
    makeWorker: () => Worker = () => new MarkdownWorker(),
    limitMs = PREVIEW_TIME_LIMIT_MS,
  ) {
    this.#makeWorker = makeWorker;
    this.#limitMs = limitMs;
  }

  render(text: string): Promise<PreviewOutcome | null> {
    this.#finish(null);
    const worker = this.#ensureWorker();
    if (!worker) return Promise.resolve(parseOnPage(text));
    const id = ++this.#nextId;
    const answer = new Promise<PreviewOutcome | null>((settle) => {
      this.#job = { id, text, settle };
      worker.postMessage({ id, text });
    });
    return withTimeLimit(answer, this.#limitMs, 'preview time limit').catch(() => {
      const refused: PreviewOutcome = { kind: 'refused' };
      if (this.#job?.id === id) this.#finish(refused);
      return refused;
    });
  }

  stop(): void {
    this.#finish(null);
    this.#worker?.terminate();
    this.#worker = null;
  }

  #ensureWorker(): Worker | null {
    if (this.#worker || this.#noWorker) return this.#worker;
    try {
      const worker = this.#makeWorker();
      worker.onmessage = (event: MessageEvent<{ id: number; outcome: PreviewOutcome }>) => {
        if (this.#job?.id !== event.data.id) return;
        const job = this.#job;
        this.#job = null;
        job.settle(event.data.outcome);
      };
      // A worker that fails to load (or dies) answers nothing: its text is
      // parsed on the page where it is short, and no worker is tried again.
      worker.onerror = (event) => {
        event.preventDefault();
        const job = this.#job;
        this.#job = null;
        this.#noWorker = true;
        this.stop();
        job?.settle(parseOnPage(job.text));
      };
      this.#worker = worker;
    } catch {
      this.#noWorker = true;
    }
    return this.#worker;
  }

  // Ends the running text, if any, with `outcome`; a worker still busy with
  // it is ended too, since it may not finish at all.
  #finish(outcome: PreviewOutcome | null): void {
    const job = this.#job;
    if (!job) return;
    this.#job = null;
    this.#worker?.terminate();
    this.#worker = null;
    job.settle(outcome);
  }
}
