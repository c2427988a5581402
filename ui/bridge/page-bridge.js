// The script the shell puts into every page before the interface runs: the
// page's side of the IPC bridge and of event delivery. Calls travel as JSON
// text; the shell answers {"value": ...} or {"error": "message"} and the
// bridge resolves with the value or rejects with the message string. The
// shell compiles this file in as it is: plain script, no imports.
(() => {
  if (window.__QUARN__) return;
  const channel = window.webkit.messageHandlers.ipc;
  const listeners = new Map();

  async function invoke(command, args) {
    const reply = await channel.postMessage(
      JSON.stringify({ command: String(command), args: args === undefined ? {} : args }),
    );
    const answer = JSON.parse(reply);
    if (Object.prototype.hasOwnProperty.call(answer, 'error')) throw answer.error;
    return answer.value;
  }

  async function listen(event, handler, target) {
    const id = await invoke('plugin:event|listen', { event, target: target ?? null });
    listeners.set(id, { event, target: target ?? null, handler });
    return () => {
      if (!listeners.delete(id)) return;
      invoke('plugin:event|unlisten', { event, eventId: id }).catch(() => undefined);
    };
  }

  function deliver(batch) {
    for (const message of batch) {
      for (const [id, listener] of listeners) {
        if (listener.event !== message.event) continue;
        if (listener.target !== null && listener.target !== message.target) continue;
        try {
          listener.handler({ event: message.event, id, payload: message.payload });
        } catch (error) {
          console.error(error);
        }
      }
    }
  }

  Object.defineProperty(window, '__QUARN__', {
    value: Object.freeze({ invoke, listen }),
  });
  Object.defineProperty(window, '__QUARN_DELIVER__', { value: deliver });
})();
