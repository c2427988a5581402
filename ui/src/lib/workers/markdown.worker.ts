// The Markdown preview's parser, away from the page's main thread: a text
// in, its HTML or a refusal out (see markdownPreview.ts). A text that keeps
// the parser busy past the time limit is ended from outside, by the page.
import { previewOutcome } from '../logic/markdownPreview';

interface WorkerScope {
  onmessage: ((event: MessageEvent<{ id: number; text: string }>) => void) | null;
  postMessage(message: unknown): void;
}

const scope = self as unknown as WorkerScope;
scope.onmessage = (event) => {
  scope.postMessage({ id: event.data.id, outcome: previewOutcome(event.data.text) });
};
