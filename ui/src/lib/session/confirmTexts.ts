// The texts of the confirmations that managers ask through the session.
import { type DiscardRequest, discardTexts } from '../logic/changes';
import type { ConfirmRequest } from '../logic/confirm';
import { undoCommitRequest as undoRequest } from '../logic/undoCommit';
import { abortConfirmText } from '../texts/components/abortConfirm';
import { lookup } from '../texts/dictionary';
import { translate } from '../texts/i18n.svelte';
import type { Language } from '../texts/language';

export function stashFilesRequest(
  count: number,
  fallback: string,
  paths: string[],
): ConfirmRequest {
  return {
    eyebrow: translate('confirm.stashFiles.eyebrow'),
    title:
      count === 1
        ? translate('confirm.stashFiles.titleOne')
        : translate('confirm.stashFiles.title', { count }),
    message: translate('confirm.stashFiles.message'),
    items: paths,
    input: {
      label: translate('confirm.stashFiles.inputLabel'),
      placeholder: fallback,
      value: fallback,
      optional: true,
    },
    checkbox: {
      label: translate('confirm.stashFiles.untracked'),
      note: translate('confirm.stashFiles.untrackedNote'),
      defaultChecked: true,
    },
    confirmLabel: translate('stashes.save'),
    danger: false,
  };
}

export function undoCommitRequest(merge: boolean): ConfirmRequest {
  return undoRequest(merge, (key, isMerge) =>
    translate(isMerge ? `confirm.undoMerge.${key}` : `confirm.undoCommit.${key}`),
  );
}

export function mergeAbortRequest(): ConfirmRequest {
  return {
    title: translate('confirm.mergeAbort.title'),
    message: translate('confirm.mergeAbort.message'),
    confirmLabel: translate('confirm.mergeAbort.action'),
    cancelLabel: abortConfirmText('keep'),
  };
}

export function restoreFileRequest(
  language: Language,
  path: string,
  hash: string,
  folder: boolean,
): ConfirmRequest {
  return {
    title: lookup(
      language,
      folder ? 'confirm.restoreFile.titleFolder' : 'confirm.restoreFile.title',
      { path, hash },
    ),
    message: lookup(language, 'confirm.restoreFile.message'),
    confirmLabel: lookup(language, 'confirm.restoreTree.action'),
    danger: false,
  };
}

export function discardRequest(request: DiscardRequest): ConfirmRequest {
  const texts = discardTexts(request);
  const source = translate(
    request.kind === 'all-changes'
      ? 'confirm.discard.sourceBoth'
      : texts.source === 'staged changes'
        ? 'confirm.discard.sourceStaged'
        : 'confirm.discard.sourceUnstaged',
  );
  const title = {
    hunk: translate('confirm.discard.titleHunk'),
    lines: translate('confirm.discard.titleLines'),
    many: translate('confirm.discard.titleFiles', { count: texts.count }),
    one: translate('confirm.discard.titleFile'),
  }[texts.titleKey];
  const message = {
    hunk: translate('confirm.discard.messageHunk', { source }),
    lines: translate('confirm.discard.messageLines', { source }),
    many: translate('confirm.discard.messageFiles', { source, count: texts.count }),
    one: translate('confirm.discard.messageFile', { source }),
  }[texts.titleKey];
  return {
    eyebrow: translate('confirm.discard.eyebrow'),
    title,
    message,
    items: texts.items,
    note: translate('confirm.discard.note'),
    confirmLabel: translate('confirm.discard.action'),
  };
}
