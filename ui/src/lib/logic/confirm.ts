// Confirmation requests and the rules of the one confirm dialog: which value
// and tick it starts with, when its confirm button is enabled, and how the
// affected items are listed.
import type { DictionaryKey, Params } from '../texts/dictionary';

export interface ConfirmOption {
  value: string;
  label: string;
}

export interface ConfirmRequest {
  eyebrow?: string;
  title: string;
  message: string;
  items?: string[];
  note?: string;
  // The note reassures (what is kept) rather than warns: it stands as a plain
  // line, not in the danger box.
  noteReassures?: boolean;
  input?: { label: string; placeholder?: string; value?: string; optional?: boolean };
  select?: { label: string; value?: string; options: ConfirmOption[] };
  checkbox?: { label: string; note?: string; defaultChecked?: boolean; required?: boolean };
  confirmLabel?: string;
  cancelLabel?: string;
  // Dangerous unless exactly false.
  danger?: boolean;
}

export interface ConfirmAnswer {
  checked: boolean;
  value: string;
}

export interface ConfirmResult extends ConfirmAnswer {
  confirmed: boolean;
}

export const CANCELLED: ConfirmResult = Object.freeze({
  confirmed: false,
  value: '',
  checked: false,
});

export const SHOWN_ITEMS = 8;

export function isDanger(request: ConfirmRequest): boolean {
  return request.danger !== false;
}

// The select and the input share one value; the select's wins.
export function initialAnswer(request: ConfirmRequest): ConfirmAnswer {
  return {
    checked: request.checkbox?.defaultChecked ?? false,
    value: request.select?.value ?? request.input?.value ?? '',
  };
}

export function canConfirm(request: ConfirmRequest, answer: ConfirmAnswer, busy: boolean): boolean {
  if (busy) return false;
  if (request.checkbox?.required && !answer.checked) return false;
  if (request.input && !request.input.optional && answer.value.trim() === '') return false;
  if (request.select && !request.select.options.some((option) => option.value === answer.value))
    return false;
  return true;
}

export interface ItemList {
  shown: string[];
  // The dictionary text of the line naming the hidden items, or null.
  more: { key: DictionaryKey; params?: Params } | null;
}

export function itemList(items: readonly string[] = []): ItemList {
  const hidden = items.length - SHOWN_ITEMS;
  return {
    shown: items.slice(0, SHOWN_ITEMS),
    more:
      hidden <= 0
        ? null
        : hidden === 1
          ? { key: 'confirm.moreOne' }
          : { key: 'confirm.more', params: { count: hidden } },
  };
}
