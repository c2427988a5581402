// Yields to the event loop: resolves in a task of its own, after whatever
// input, timers and drawing are waiting. Unlike a zero timeout it is not
// slowed down when called many times in a row.
export function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}
