// The interface itself, loaded by the page's entry once it has asked the
// backend for what the first screen needs.
import { mount } from 'svelte';
import App from './App.svelte';

export function mountInterface(target: HTMLElement): ReturnType<typeof mount> {
  return mount(App, { target });
}
