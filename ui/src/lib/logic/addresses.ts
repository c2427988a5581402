// Passwords written into server addresses (https://user:secret@host). The
// settings keep an address as typed, in local storage and in every storage
// key made from it, so such an address is refused where it is typed, and
// one kept by an older version loses its user part when it is read. The
// password or token belongs in the keyring, through its own field.

const SCHEME = /^\s*[A-Za-z][A-Za-z0-9+.-]*:\/\//;

// The user part of an address: after the scheme (when there is one) and
// up to the last "@" before the path, as a URL parser reads it.
function userPart(address: string): { start: number; end: number; text: string } | null {
  const start = SCHEME.exec(address)?.[0].length ?? 0;
  const authority = address.slice(start).split(/[/?#]/, 1)[0];
  const at = authority.lastIndexOf('@');
  if (at < 0) return null;
  return { start, end: start + at + 1, text: authority.slice(0, at) };
}

// A user name alone ("user@host") is no secret; "user:@host" has none either.
const passwordIn = (user: string) => /:./s.test(user);

export function addressHoldsPassword(address: string): boolean {
  const part = userPart(address);
  return part !== null && passwordIn(part.text);
}

// The address without its user part when that part holds a password (the
// user name goes too: it lives in its own field); any other text unchanged.
export function addressWithoutPassword(address: string): string {
  const part = userPart(address);
  if (!part || !passwordIn(part.text)) return address;
  return address.slice(0, part.start) + address.slice(part.end);
}

// Whether a text made from addresses (a storage key, a JSON value) holds one
// with a password: a user part with a colon, from the start, a blank, a "/"
// or a JSON string's quote up to an "@". Escaped characters of a JSON
// string (\" in a password) belong to the part.
const EMBEDDED_PASSWORD = /(?:^|[\s/"])(?:[^\s/?#"\\]|\\.)*:(?:[^\s/?#"\\]|\\.)+@/;

export const textHoldsPassword = (text: string) => EMBEDDED_PASSWORD.test(text);
