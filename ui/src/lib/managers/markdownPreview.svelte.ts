// The state of one Markdown preview: the sanitised HTML of the latest text,
// or why there is none. Only the latest text counts: an answer for an older
// one is dropped. The text itself is never touched here.
import type { PreviewOutcome } from '../logic/markdownPreview';
import type { MarkdownRenderer } from '../workers/markdownRenderer';

export type PreviewStatus = 'empty' | 'rendering' | 'shown' | 'refused';

export class MarkdownPreviewState {
  status = $state<PreviewStatus>('empty');
  html = $state('');
  #generation = 0;
  readonly #renderer: MarkdownRenderer;
  readonly #sanitize: (html: string) => string;

  constructor(renderer: MarkdownRenderer, sanitize: (html: string) => string) {
    this.#renderer = renderer;
    this.#sanitize = sanitize;
  }

  async show(text: string): Promise<void> {
    const generation = ++this.#generation;
    if (text.trim() === '') {
      this.#renderer.stop();
      this.#set('empty', '');
      return;
    }
    this.status = 'rendering';
    let outcome: PreviewOutcome | null;
    try {
      outcome = await this.#renderer.render(text);
    } catch {
      outcome = { kind: 'refused' };
    }
    if (outcome === null || generation !== this.#generation) return;
    if (outcome.kind === 'refused') {
      this.#set('refused', '');
      return;
    }
    try {
      this.#set('shown', this.#sanitize(outcome.html));
    } catch {
      this.#set('refused', '');
    }
  }

  dispose(): void {
    this.#generation++;
    this.#renderer.stop();
  }

  #set(status: PreviewStatus, html: string): void {
    this.status = status;
    this.html = html;
  }
}
