// Usage events, frontend logs and the consent behind them. Nothing is
// recorded until the user has answered the analytics notice and allowed it:
// events raised before the answer are dropped, not queued.
import { sendFrontendLog, setTelemetry } from './api/client';
import { bridge } from './api/bridge';
import { scrub, type UsageEventName, usageLogMessage, type UsageProps } from './logic/analytics';
import { type AnalyticsSettings, STORAGE } from './logic/storage';

export type { UsageEventName, UsageProps };

let analytics: AnalyticsSettings = { enabled: false, noticeSeen: false };

export function analyticsSettings(): AnalyticsSettings {
  return { ...analytics };
}

// Sends a log record while telemetry is on, scrubbed; never waits, never fails.
export function frontendLog(level: string, message: string, eventName?: string): void {
  sendFrontendLog({
    level,
    message: scrub(message),
    ...(eventName === undefined ? {} : { eventName }),
  });
}

export function recordUsage<N extends UsageEventName>(name: N, props?: UsageProps<N>): void {
  if (!analytics.enabled || !analytics.noticeSeen) return;
  const fields = props as Record<string, unknown> | undefined;
  const hasProps = fields !== undefined && Object.keys(fields).length > 0;
  frontendLog('info', usageLogMessage(name, fields), `product.${name}`);
  try {
    void bridge()
      .invoke('plugin:analytics|track_event', hasProps ? { name, props: fields } : { name })
      .catch(() => undefined);
  } catch {
    // No shell, no analytics.
  }
}

// The start sequence's first step. Answers whether the notice is to be shown.
export function startAnalytics(): boolean {
  analytics = STORAGE.analyticsSettings.read();
  setTelemetry(analytics.enabled && analytics.noticeSeen);
  if (!analytics.noticeSeen) return true;
  recordUsage('app_started');
  return false;
}

// The notice's Continue, with the state of its tick box.
export function answerNotice(allowed: boolean): void {
  analytics = { enabled: allowed, noticeSeen: true };
  STORAGE.analyticsSettings.write(analytics);
  setTelemetry(allowed);
  recordUsage('app_started', { first_run: 1 });
}

// A saved settings dialog: its switch, and the notice counts as answered.
export function saveAnalytics(enabled: boolean): void {
  analytics = { enabled, noticeSeen: true };
  STORAGE.analyticsSettings.write(analytics);
  setTelemetry(enabled);
}
