// Where a menu opens: at the point asked for, moved just enough to keep it
// `margin` px inside the window (or any box it is drawn in). A menu larger
// than the window keeps its top left corner in view.

export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

// `edge` is the room kept at the right and bottom edge.
export function keepInWindow(point: Point, menu: Size, window: Size, margin = 8, edge = margin) {
  return {
    x: Math.max(margin, Math.min(point.x, window.width - menu.width - edge)),
    y: Math.max(margin, Math.min(point.y, window.height - menu.height - edge)),
  };
}
