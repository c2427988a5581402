// The question a confirmation asks and its answer.
export interface ConfirmRequest {
  eyebrow?: string;
  title: string;
  message: string;
  items?: string[];
  note?: string;
  input?: { label: string; placeholder?: string; value?: string; optional?: boolean };
  select?: { label: string; value?: string; options: { value: string; label: string }[] };
  checkbox?: { label: string; note?: string; defaultChecked?: boolean; required?: boolean };
  confirmLabel?: string;
  cancelLabel?: string;
  danger?: boolean;
}

export interface ConfirmResult {
  confirmed: boolean;
  value: string;
  checked: boolean;
}

export const CANCELLED: ConfirmResult = { confirmed: false, value: '', checked: false };
