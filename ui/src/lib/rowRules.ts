// Rules that long lists' rows share, in one sheet of the page: a row that
// shows something else changes its class, and the page reads each rule once
// instead of on every row. A value set in a row's own style instead (a
// custom property above all) is parsed again on every row the scrolling
// reuses, and the engine kept memory for each such change.
let sheet: CSSStyleSheet | null = null;
const classes = new Map<unknown, string>();

// The class of the rule `declarations`, made once for `key`.
export function rowRuleClass(key: unknown, declarations: () => string): string {
  let name = classes.get(key);
  if (name === undefined) {
    if (!sheet) {
      sheet = new CSSStyleSheet();
      document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
    }
    name = `row-rule-${classes.size}`;
    sheet.insertRule(`.${name} { ${declarations()} }`, sheet.cssRules.length);
    classes.set(key, name);
  }
  return name;
}
