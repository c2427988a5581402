// The shell's one confirmation at a time: ask shows a request and settles
// with the user's answer; asking again answers the earlier request as
// cancelled and shows the new one.
import {
  CANCELLED,
  type ConfirmAnswer,
  type ConfirmRequest,
  type ConfirmResult,
} from '../logic/confirm';

export class Confirmations {
  request = $state<ConfirmRequest | null>(null);
  private settle: ((result: ConfirmResult) => void) | null = null;

  ask(request: ConfirmRequest): Promise<ConfirmResult> {
    this.finish({ ...CANCELLED });
    this.request = request;
    return new Promise((resolve) => (this.settle = resolve));
  }

  async askYesNo(request: ConfirmRequest): Promise<boolean> {
    return (await this.ask(request)).confirmed;
  }

  confirm(answer: ConfirmAnswer): void {
    this.finish({ confirmed: true, value: answer.value, checked: answer.checked });
  }

  cancel(): void {
    this.finish({ ...CANCELLED });
  }

  private finish(result: ConfirmResult) {
    const settle = this.settle;
    this.settle = null;
    this.request = null;
    settle?.(result);
  }
}

export const confirmations = new Confirmations();
