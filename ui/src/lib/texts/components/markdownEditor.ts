// Texts of MarkdownEditor.
import { textTable } from '../table';

export const markdownEditorText = textTable({
  editorView: { en: 'Editor view', de: 'Editoransicht' },
  write: { en: 'Write', de: 'Schreiben' },
  preview: { en: 'Preview', de: 'Vorschau' },
  monospaceFont: { en: 'Monospace font', de: 'Festbreitenschrift' },
  lineWrap: { en: 'Line wrap', de: 'Zeilenumbruch' },
  commentPreview: { en: 'Comment preview', de: 'Kommentarvorschau' },
  nothingToPreviewYet: { en: 'Nothing to preview yet.', de: 'Noch nichts für die Vorschau.' },
  writeComment: { en: 'Write comment', de: 'Kommentar schreiben' },
  leaveAComment: { en: 'Leave a comment …', de: 'Kommentar hinterlassen …' },
  sending: { en: 'Sending …', de: 'Wird gesendet …' },
  postComment: { en: 'Post comment', de: 'Kommentar senden' },
});
