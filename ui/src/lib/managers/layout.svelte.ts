// Sizes of the repository workspace and the sidebar's sections, read from
// storage at start and stored at the end of each change.
import {
  nextSection,
  openSections,
  resizeSections,
  sidebarClasses,
  type SizeId,
} from '../logic/layout';
import {
  SECTION_DEFAULTS,
  SECTION_FOLD_SETTINGS,
  SECTION_IDS,
  type SectionFlags,
  type SectionHeights,
  type SectionId,
  STORAGE,
} from '../logic/storage';

export class LayoutState {
  sizes = $state<Record<SizeId, number>>({
    leftSidebarWidth: STORAGE.leftSidebarWidth.fallback,
    commitPanelHeight: STORAGE.commitPanelHeight.fallback,
    historyAsideWidth: STORAGE.historyAsideWidth.fallback,
    terminalHeight: STORAGE.terminalHeight.fallback,
  });
  visible = $state<SectionFlags>(STORAGE.sidebarVisibility.fallback);
  folded = $state<SectionFlags>({
    branch: false,
    worktree: false,
    tags: true,
    stash: true,
    explorer: false,
  });
  heights = $state<SectionHeights>(STORAGE.sidebarPanelHeights.fallback);
  terminalOpen = $state(false);
  resizingSections = $state(false);

  load(): void {
    this.sizes = {
      leftSidebarWidth: STORAGE.leftSidebarWidth.read(),
      commitPanelHeight: STORAGE.commitPanelHeight.read(),
      historyAsideWidth: STORAGE.historyAsideWidth.read(),
      terminalHeight: STORAGE.terminalHeight.read(),
    };
    this.visible = STORAGE.sidebarVisibility.read();
    const folded = {} as SectionFlags;
    for (const id of SECTION_IDS) folded[id] = SECTION_FOLD_SETTINGS[id].read();
    this.folded = folded;
    this.heights = STORAGE.sidebarPanelHeights.read();
    this.terminalOpen = STORAGE.terminalOpen.read();
  }

  get open(): SectionId[] {
    return openSections(this.visible, this.folded);
  }
  get classes(): string[] {
    const classes = sidebarClasses(this.visible, this.folded);
    if (this.resizingSections) classes.push('resizing-panels');
    return classes;
  }
  next(id: SectionId): SectionId | null {
    return nextSection(id, this.open);
  }

  setSize(id: SizeId, value: number, store: boolean): void {
    this.sizes[id] = value;
    if (store) STORAGE[id].write(value);
  }

  storeSize(id: SizeId): void {
    STORAGE[id].write(this.sizes[id]);
  }

  toggleVisibility(id: SectionId): void {
    if (id === 'branch') return;
    this.visible = { ...this.visible, [id]: !this.visible[id] };
    STORAGE.sidebarVisibility.write(this.visible);
  }

  toggleFold(id: SectionId): void {
    this.folded = { ...this.folded, [id]: !this.folded[id] };
    SECTION_FOLD_SETTINGS[id].write(this.folded[id]);
  }

  toggleTerminal(): void {
    this.terminalOpen = !this.terminalOpen;
    STORAGE.terminalOpen.write(this.terminalOpen);
  }

  // Moves the border below `upper` from the start heights by `travel` pixels.
  moveBorder(upper: SectionId, start: SectionHeights, travel: number): void {
    const lower = this.next(upper);
    if (!lower) return;
    const open = this.open;
    const moved = resizeSections(
      upper,
      lower,
      { upper: start[upper], lower: start[lower] },
      travel,
      open[open.length - 1] === lower,
    );
    this.heights = { ...this.heights, [upper]: moved.upper, [lower]: moved.lower };
  }

  resetBorder(upper: SectionId): void {
    const lower = this.next(upper);
    if (!lower) return;
    this.heights = {
      ...this.heights,
      [upper]: SECTION_DEFAULTS[upper].height,
      [lower]: SECTION_DEFAULTS[lower].height,
    };
    this.storeHeights();
  }

  storeHeights(): void {
    STORAGE.sidebarPanelHeights.write(this.heights);
  }
}
