// The script the shell puts into every page before the interface runs: the
// page's side of the IPC bridge and of event delivery. Calls travel as JSON
// text; the shell answers {"value": ...} or {"error": "message"} and the
// bridge resolves with the value or rejects with the message string. The
// shell compiles this file in as it is: plain script, no imports.
(() => {
  if (window.__QUARN__) return;
  const channel = window.webkit.messageHandlers.ipc;
  const listeners = new Map();

  // A long answer (a repository of many files) would take one JSON.parse of
  // hundreds of milliseconds, and the page could neither draw nor take input
  // meanwhile. It is read in steps instead: one pass finds the containers of
  // at least PIECE characters and cuts each into runs of members shorter than
  // about two PIECEs; the runs are then parsed one at a time and joined, with
  // the page yielding every SLICE_MS. The result is the one JSON.parse gives;
  // text this reading does not follow falls back to JSON.parse itself. The
  // answer is read from the pieces it came in, never joined into one string:
  // that copy of many megabytes, and the collection it sets off, would hold
  // the page in one task again.
  const LARGE_REPLY = 256 * 1024;
  const PIECE = 32 * 1024;
  const SLICE_MS = 8;
  const PLAN_STRIDE = 256 * 1024;
  const CUT_WINDOW = 24;
  const QUOTE = 34;
  const BACKSLASH = 92;
  const COMMA = 44;
  const OPEN_ARRAY = 91;
  const CLOSE_ARRAY = 93;
  const OPEN_OBJECT = 123;
  const CLOSE_OBJECT = 125;

  function isSpace(code) {
    return code === 32 || code === 10 || code === 13 || code === 9;
  }

  // The pieces of a long answer, read by positions in the whole text.
  function pieceText(parts) {
    const pieces = parts.filter((piece) => piece.length > 0);
    const starts = [];
    let length = 0;
    for (const piece of pieces) {
      starts.push(length);
      length += piece.length;
    }
    // The index of the piece that holds position `at`.
    const pieceAt = (at) => {
      let low = 0;
      let high = pieces.length - 1;
      while (low < high) {
        const middle = (low + high + 1) >> 1;
        if (starts[middle] <= at) low = middle;
        else high = middle - 1;
      }
      return low;
    };
    return {
      pieces,
      starts,
      length,
      pieceAt,
      charCodeAt(at) {
        if (at < 0 || at >= length) return NaN;
        const index = pieceAt(at);
        return pieces[index].charCodeAt(at - starts[index]);
      },
      slice(from, to) {
        if (from >= to) return '';
        let index = pieceAt(from);
        let out = pieces[index].slice(from - starts[index], to - starts[index]);
        for (index++; index < pieces.length && starts[index] < to; index++)
          out += pieces[index].slice(0, to - starts[index]);
        return out;
      },
    };
  }

  // The position of the quote that closes the string opened at `at`.
  function stringEnd(text, at) {
    let index = text.pieceAt(at);
    let from = at + 1 - text.starts[index];
    for (;;) {
      const piece = text.pieces[index];
      const found = piece.indexOf('"', from);
      if (found < 0) {
        if (++index >= text.pieces.length) throw new SyntaxError('Unterminated string in JSON');
        from = 0;
        continue;
      }
      const end = text.starts[index] + found;
      let slashes = 0;
      while (
        (found > slashes
          ? piece.charCodeAt(found - 1 - slashes)
          : text.charCodeAt(end - 1 - slashes)) === BACKSLASH
      )
        slashes++;
      if (slashes % 2 === 0) return end;
      from = found + 1;
    }
  }

  // Whether a run may end at the comma at `index` (in `piece`, which starts
  // at `base`): that depends on the text just before it only, not on the
  // distance from the last cut, so that after a change the runs of a reload
  // line up again with the runs of the answer before.
  function cutsHere(text, piece, base, index) {
    let hash = 0x811c9dc5;
    for (let at = Math.max(0, index - CUT_WINDOW); at < index; at++) {
      const code = at >= base ? piece.charCodeAt(at - base) : text.charCodeAt(at);
      hash = Math.imul(hash ^ code, 0x01000193);
    }
    return hash >>> 28 === 0;
  }

  // Fills `plans` with every container of at least PIECE characters, by the
  // index of its opening bracket: its parts, in order, as pairs of numbers.
  // A pair (from, to) with from >= 0 is a run of members to parse as a whole;
  // a pair (-1 - start, member) is the large container opened at `start`,
  // whose member (in an object, its key) begins at `member`.
  function* planSteps(text, plans) {
    const stack = [];
    let top = null;
    let index = 0;
    for (let at = 0; at < text.pieces.length; at++) {
      const piece = text.pieces[at];
      const base = text.starts[at];
      // A string that began in an earlier piece may end beyond this one.
      while (index < base + piece.length) {
        const stop = Math.min(base + piece.length, index + PLAN_STRIDE);
        for (; index < stop; index++) {
          const code = piece.charCodeAt(index - base);
          if (code === QUOTE) index = stringEnd(text, index);
          else if (code === COMMA) {
            if (top === null) continue;
            top.member = index + 1;
            const length = index - top.run;
            if (length >= PIECE || (length >= PIECE / 2 && cutsHere(text, piece, base, index))) {
              top.parts.push(top.run, index);
              top.run = index + 1;
            }
          } else if (code === OPEN_ARRAY || code === OPEN_OBJECT) {
            if (top !== null) stack.push(top);
            top = { start: index, run: index + 1, member: index + 1, parts: [] };
          } else if (code === CLOSE_ARRAY || code === CLOSE_OBJECT) {
            const done = top;
            if (done === null) throw new SyntaxError('Unexpected bracket in JSON');
            top = stack.length > 0 ? stack.pop() : null;
            if (index - done.start < PIECE) continue;
            done.parts.push(done.run, index);
            plans.set(done.start, done.parts);
            if (top === null) continue;
            // The run before this member ends at the comma in front of it.
            top.parts.push(top.run, Math.max(top.run, top.member - 1), -1 - done.start, top.member);
            top.run = index + 1;
          }
        }
        yield;
      }
    }
    if (top !== null) throw new SyntaxError('Unexpected end of JSON');
  }

  // The text from `from` to `to` without leading commas and spaces.
  function runText(text, from, to) {
    let start = from;
    while (start < to) {
      const code = text.charCodeAt(start);
      if (code !== COMMA && !isSpace(code)) break;
      start++;
    }
    return start < to ? text.slice(start, to) : '';
  }

  // Like JSON.parse: an own property even for a key such as "__proto__".
  function put(target, key, value) {
    Object.defineProperty(target, key, {
      value,
      writable: true,
      enumerable: true,
      configurable: true,
    });
  }

  // Builds the large container opened at `start` into `out.value`. A run
  // whose text is one of the runs of the last long answer to the same
  // command takes the values parsed then (`runs.previous`, by text) instead
  // of parsing them again: a reload of a large repository resends mostly
  // what it sent before, and making all of it anew each time is what sets
  // off the long collections. Runs are found by their text, not by their
  // place, so that a change early in a list (a run more or less before the
  // others) leaves the runs after it found. A text met twice in one answer
  // is parsed again the second time: no two places share values, as with
  // JSON.parse. The runs of this answer go to `runs.next`.
  function* buildSteps(text, start, plans, out, runs) {
    const parts = plans.get(start);
    const array = text.charCodeAt(start) === OPEN_ARRAY;
    const pieces = [];
    const object = {};
    for (let index = 0; index < parts.length; index += 2) {
      if (parts[index] >= 0) {
        const body = runText(text, parts[index], parts[index + 1]);
        if (body === '') continue;
        // A text reads either as array elements or as object members, never
        // as both: the text alone finds its values.
        const met = runs.next.has(body);
        const known = met ? undefined : runs.previous?.get(body);
        const value = known !== undefined ? known : JSON.parse(array ? `[${body}]` : `{${body}}`);
        if (!met) runs.next.set(body, value);
        if (array) pieces.push(value);
        else {
          const members = value;
          for (const key of Object.keys(members)) put(object, key, members[key]);
        }
      } else {
        const child = -1 - parts[index];
        const inner = {};
        yield* buildSteps(text, child, plans, inner, runs);
        if (array) pieces.push([inner.value]);
        else {
          const key = runText(text, parts[index + 1], child);
          put(object, JSON.parse(key.slice(0, key.lastIndexOf(':'))), inner.value);
        }
      }
      yield;
    }
    out.value = array ? [].concat(...pieces) : object;
  }

  // A timer, so that timers already due (and the page's drawing) go first.
  function nextTask() {
    return new Promise((resolve) => setTimeout(resolve, 0));
  }

  // The shell sends a long reply as {"pieces": n, "reply": id}, and then its
  // pieces one call each, so that no single hand-over holds the page. Every
  // other reply starts with {"value": or {"error":. All pieces are asked for
  // at once: the shell serves the calls in order, so the pieces come back to
  // back instead of one round trip each, and the last one asked for (which
  // lets the shell forget the reply) is the last one served.
  async function collect(reply) {
    if (reply.length > 64 || !reply.startsWith('{"pieces":')) return [reply];
    const head = JSON.parse(reply);
    const asked = [];
    for (let index = 0; index < head.pieces; index++)
      asked.push(
        channel.postMessage(
          JSON.stringify({ command: 'plugin:ipc|piece', args: { reply: head.reply, index } }),
        ),
      );
    const pieces = await Promise.all(asked);
    if (pieces.includes('')) throw 'The reply is no longer available.';
    return pieces;
  }

  // The runs of the last long answers, by command; a few commands only.
  const KEPT_RUNS = 4;
  const lastRuns = new Map();

  async function parseInSteps(text, command) {
    let until = performance.now() + SLICE_MS;
    const drive = async (steps) => {
      while (!steps.next().done) {
        if (performance.now() < until) continue;
        await nextTask();
        until = performance.now() + SLICE_MS;
      }
    };
    const plans = new Map();
    await drive(planSteps(text, plans));
    let root = 0;
    while (isSpace(text.charCodeAt(root))) root++;
    if (!plans.has(root)) return JSON.parse(text.pieces.join(''));
    const out = {};
    const runs = { previous: lastRuns.get(command), next: new Map() };
    await drive(buildSteps(text, root, plans, out, runs));
    lastRuns.delete(command);
    lastRuns.set(command, runs.next);
    if (lastRuns.size > KEPT_RUNS) lastRuns.delete(lastRuns.keys().next().value);
    // Whatever the caller does with the answer starts on a task of its own.
    await nextTask();
    return out.value;
  }

  async function parseReply(pieces, command) {
    const text = pieceText(pieces);
    if (text.length < LARGE_REPLY) return JSON.parse(pieces.join(''));
    try {
      return await parseInSteps(text, command);
    } catch {
      return JSON.parse(pieces.join(''));
    }
  }

  async function invoke(command, args) {
    const reply = await channel.postMessage(
      JSON.stringify({ command: String(command), args: args === undefined ? {} : args }),
    );
    const answer = await parseReply(await collect(reply), String(command));
    if (Object.prototype.hasOwnProperty.call(answer, 'error')) throw answer.error;
    return answer.value;
  }

  // Drops the runs kept from a command's last long answer: a view that
  // closes lets its values go instead of holding them for a reload that is
  // not coming.
  function forget(command) {
    lastRuns.delete(String(command));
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
    value: Object.freeze({ invoke, listen, forget }),
  });
  Object.defineProperty(window, '__QUARN_DELIVER__', { value: deliver });
})();
