// Positions in a list of fixed-height rows where a few rows are taller
// (an opened file list): tops by index and the index at a height, in
// logarithmic time over the taller rows only.
export class RowOffsets {
  readonly count: number;
  readonly rowHeight: number;
  // Indices of taller rows, ascending, and the extra height up to and
  // including each.
  #indices: number[];
  #extra: Map<number, number>;
  #before: number[];

  constructor(count: number, rowHeight: number, extra: Iterable<readonly [number, number]>) {
    this.count = count;
    this.rowHeight = rowHeight;
    this.#extra = new Map([...extra].filter(([index, add]) => index < count && add > 0));
    this.#indices = [...this.#extra.keys()].sort((a, b) => a - b);
    let sum = 0;
    this.#before = this.#indices.map((index) => {
      const at = sum;
      sum += this.#extra.get(index)!;
      return at;
    });
  }

  // Extra height of all taller rows before `index`.
  #extraBefore(index: number): number {
    let low = 0;
    let high = this.#indices.length;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (this.#indices[mid] < index) low = mid + 1;
      else high = mid;
    }
    if (low === 0) return 0;
    const last = low - 1;
    return this.#before[last] + this.#extra.get(this.#indices[last])!;
  }

  top(index: number): number {
    return index * this.rowHeight + this.#extraBefore(index);
  }

  height(index: number): number {
    return this.rowHeight + (this.#extra.get(index) ?? 0);
  }

  get total(): number {
    return this.top(this.count);
  }

  // The row that covers height `y` (clamped to the list).
  indexAt(y: number): number {
    if (this.count === 0) return 0;
    let low = 0;
    let high = this.count - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (this.top(mid) <= y) low = mid;
      else high = mid - 1;
    }
    return low;
  }
}
