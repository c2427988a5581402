// Usage events. Until the user has agreed to analytics there is nothing to
// send them to, so the one recorder drops them.
export type UsageProperties = Record<string, string | number | boolean>;

export function recordUsage(event: string, properties: UsageProperties = {}): void {
  void event;
  void properties;
}
