import { describe, expect, it } from 'vitest';
import type { PreviewOutcome } from '../logic/markdownPreview';
import type { MarkdownRenderer } from '../workers/markdownRenderer';
import { MarkdownPreviewState } from './markdownPreview.svelte';

// A renderer whose answers the test hands out, in any order.
function heldRenderer() {
  const waiting = new Map<string, (outcome: PreviewOutcome | null) => void>();
  const renderer: MarkdownRenderer = {
    render: (text) => new Promise((settle) => waiting.set(text, settle)),
    stop: () => undefined,
  };
  const answer = async (text: string, outcome: PreviewOutcome | null) => {
    waiting.get(text)!(outcome);
    await Promise.resolve();
    await Promise.resolve();
  };
  return { renderer, answer };
}

const sanitize = (html: string) => html.replace(/<script>.*<\/script>/, '');

describe('the preview state', () => {
  it('renders, then shows the sanitised output', async () => {
    const { renderer, answer } = heldRenderer();
    const preview = new MarkdownPreviewState(renderer, sanitize);
    void preview.show('a');
    expect(preview.status).toBe('rendering');
    await answer('a', { kind: 'html', html: '<p>a</p><script>x</script>' });
    expect([preview.status, preview.html]).toEqual(['shown', '<p>a</p>']);
  });

  const failures: [string, PreviewOutcome, (html: string) => string][] = [
    ['a refusal', { kind: 'refused' }, (html: string) => html],
    [
      'a sanitiser that gives out',
      { kind: 'html', html: '<p>a</p>' },
      () => {
        throw new RangeError('Maximum call stack size exceeded.');
      },
    ],
  ];
  it.each(failures)('says it cannot show the text after %s', async (_, outcome, clean) => {
    const { renderer, answer } = heldRenderer();
    const preview = new MarkdownPreviewState(renderer, clean);
    void preview.show('a');
    await answer('a', outcome);
    expect([preview.status, preview.html]).toEqual(['refused', '']);
  });

  it('shows only the latest text, whatever order the answers come in', async () => {
    const { renderer, answer } = heldRenderer();
    const preview = new MarkdownPreviewState(renderer, sanitize);
    void preview.show('old');
    void preview.show('new');
    await answer('new', { kind: 'html', html: '<p>new</p>' });
    await answer('old', { kind: 'html', html: '<p>old</p>' });
    expect(preview.html).toBe('<p>new</p>');
  });

  it('shows the empty state for a blank text and drops a render in flight', async () => {
    const { renderer, answer } = heldRenderer();
    const preview = new MarkdownPreviewState(renderer, sanitize);
    void preview.show('a');
    void preview.show('  \n');
    await answer('a', { kind: 'html', html: '<p>a</p>' });
    expect([preview.status, preview.html]).toEqual(['empty', '']);
  });
});
