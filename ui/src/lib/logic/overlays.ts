// The shell's overlays as one registry: each dialog, panel or menu is
// registered once with whether it is shown, whether it is busy, how Escape
// treats it and which of the shell's rules it takes part in. The registry is
// kept topmost first: that is the order in which Escape looks for something
// to close, and the reverse of the order in which the overlays are drawn.
import type { Component } from 'svelte';

export type OverlayState = 'hidden' | 'shown' | 'busy';

// What the host draws for an overlay: its component, given at once or
// loaded the first time it is shown, and its props, read while it is shown.
export interface OverlayView<P extends Record<string, unknown> = Record<string, unknown>> {
  component?: Component<P>;
  load?: () => Promise<{ default: Component<P> }>;
  props: () => P;
  // A change of key draws the overlay afresh.
  key?: () => string;
}

export interface Overlay {
  id: string;
  shown: () => boolean;
  // Defaults to the window's busy state.
  busy?: () => boolean;
  // `always`: Escape closes it, busy or not; `idle`: only while not busy.
  // Without it, Escape is the overlay's own business.
  escape?: 'always' | 'idle';
  close?: () => void;
  // Shown, it blocks the view shortcut.
  blocksViews?: boolean;
  // Shown, it holds the quick status check: it shows data a reload would
  // change or reset.
  holdsQuickCheck?: boolean;
  // Absent for overlays the layout draws itself.
  view?: OverlayView;
}

export function overlayState(overlay: Overlay, windowBusy: boolean): OverlayState {
  if (!overlay.shown()) return 'hidden';
  return (overlay.busy ? overlay.busy() : windowBusy) ? 'busy' : 'shown';
}

// The topmost overlay that Escape closes now, if any.
export function escapeTarget(overlays: readonly Overlay[], windowBusy: boolean): Overlay | null {
  for (const overlay of overlays) {
    if (!overlay.escape) continue;
    const state = overlayState(overlay, windowBusy);
    if (state === 'shown' || (state === 'busy' && overlay.escape === 'always')) return overlay;
  }
  return null;
}

export function viewShortcutBlocked(overlays: readonly Overlay[], windowBusy: boolean): boolean {
  return windowBusy || overlays.some((overlay) => overlay.blocksViews && overlay.shown());
}

export function quickCheckHeld(overlays: readonly Overlay[]): boolean {
  return overlays.some((overlay) => overlay.holdsQuickCheck && overlay.shown());
}

// Typed constructors for a view: the props must fit the component.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
type AnyProps = Record<string, any>;

export function eager<P extends AnyProps>(
  component: Component<P>,
  props: () => P,
  key?: () => string,
): OverlayView {
  return { component, props, key } as unknown as OverlayView;
}

export function lazy<P extends AnyProps>(
  load: () => Promise<{ default: Component<P> }>,
  props: () => P,
  key?: () => string,
): OverlayView {
  return { load, props, key } as unknown as OverlayView;
}
