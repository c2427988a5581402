// The desktop shell's built-in commands that the interface uses: the main
// window's controls and notifications and the application's version.
import { bridge, type UnlistenFn } from './bridge';

export const CLOSE_REQUESTED_EVENT = 'quarn://close-requested';
export const RESIZED_EVENT = 'quarn://resize';

function windowCommand<T>(command: string): Promise<T> {
  return bridge().invoke(`plugin:window|${command}`, { label: 'main' }) as Promise<T>;
}

export const mainWindow = {
  isMaximized: () => windowCommand<boolean>('is_maximized'),
  minimize: () => windowCommand<null>('minimize'),
  toggleMaximize: () => windowCommand<null>('toggle_maximize'),
  close: () => windowCommand<null>('close'),
  destroy: () => windowCommand<null>('destroy'),
  startDragging: () => windowCommand<null>('start_dragging'),
  onResized(handler: () => void): Promise<UnlistenFn> {
    return bridge().listen(RESIZED_EVENT, () => handler(), 'main');
  },
  // The close is never held back: the handler runs, then the window goes.
  onCloseRequested(handler: () => void): Promise<UnlistenFn> {
    return bridge().listen(
      CLOSE_REQUESTED_EVENT,
      () => {
        try {
          handler();
        } finally {
          void mainWindow.destroy().catch(() => undefined);
        }
      },
      'main',
    );
  },
};

export function appVersion(): Promise<string> {
  return bridge().invoke('plugin:app|version') as Promise<string>;
}

// The desktop's native chooser for one folder; null when it was cancelled.
export function chooseFolder(title: string, defaultPath?: string): Promise<string | null> {
  return bridge().invoke('plugin:dialog|open', {
    title,
    directory: true,
    multiple: false,
    defaultPath,
  }) as Promise<string | null>;
}

// The desktop's native chooser for one file (a program); null when cancelled.
export function chooseFile(title: string): Promise<string | null> {
  return bridge().invoke('plugin:dialog|open', {
    title,
    directory: false,
    multiple: false,
  }) as Promise<string | null>;
}
