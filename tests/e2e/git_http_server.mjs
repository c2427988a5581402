// A smart-HTTP Git server on 127.0.0.1 for the end-to-end runs: git
// http-backend as CGI behind Basic authentication. One port answers both
// plain HTTP and TLS (told apart by the first byte), so an http and an https
// remote can share a host. Every Authorization the server saw is recorded.
import { spawn } from "node:child_process";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createServer as createHttp } from "node:http";
import { createServer as createHttps } from "node:https";
import { createServer as createNet } from "node:net";
import { join } from "node:path";
import { Duplex } from "node:stream";

// A self-signed certificate for 127.0.0.1; git trusts it through
// GIT_SSL_CAINFO.
export function makeCertificate(dir) {
  const key = join(dir, "server.key");
  const cert = join(dir, "server.crt");
  execFileSync(
    "openssl",
    [
      "req",
      "-x509",
      "-newkey",
      "rsa:2048",
      "-nodes",
      "-days",
      "2",
      "-subj",
      "/CN=127.0.0.1",
      "-addext",
      "subjectAltName=IP:127.0.0.1",
      "-keyout",
      key,
      "-out",
      cert,
    ],
    { stdio: "ignore" },
  );
  return { key, cert };
}

export async function startGitServer({
  projectRoot,
  certificate,
  users,
  api,
}) {
  // users: Map of "name:password" → refusal text or null (accepted).
  // api: optional (request, response) → true when it answered the request
  // itself (a stand-in hosting service's REST paths).
  const seen = [];
  const handler = (scheme) => (request, response) => {
    const header = request.headers.authorization ?? "";
    if (api?.(request, response, scheme)) {
      seen.push({ scheme, url: request.url, pair: null, header });
      return;
    }
    const pair = header.startsWith("Basic ")
      ? Buffer.from(header.slice(6), "base64").toString("utf8")
      : null;
    seen.push({ scheme, url: request.url, pair });
    if (pair === null || !users.has(pair) || users.get(pair) !== null) {
      response.writeHead(401, {
        "WWW-Authenticate": 'Basic realm="quarn-test"',
        "Content-Type": "text/plain",
      });
      response.end(
        pair === null ? "" : `${users.get(pair) ?? "Invalid credentials"}\n`,
      );
      return;
    }
    const url = new URL(request.url, "http://127.0.0.1");
    const env = {
      PATH: process.env.PATH,
      GIT_PROJECT_ROOT: projectRoot,
      GIT_HTTP_EXPORT_ALL: "1",
      GIT_CONFIG_NOSYSTEM: "1",
      GIT_CONFIG_GLOBAL: "/dev/null",
      REQUEST_METHOD: request.method,
      PATH_INFO: decodeURIComponent(url.pathname),
      QUERY_STRING: url.search.replace(/^\?/, ""),
      CONTENT_TYPE: request.headers["content-type"] ?? "",
      REMOTE_USER: pair.split(":")[0],
      REMOTE_ADDR: "127.0.0.1",
      GATEWAY_INTERFACE: "CGI/1.1",
    };
    if (request.headers["content-length"])
      env.CONTENT_LENGTH = request.headers["content-length"];
    if (request.headers["content-encoding"])
      env.HTTP_CONTENT_ENCODING = request.headers["content-encoding"];
    if (request.headers["git-protocol"])
      env.GIT_PROTOCOL = request.headers["git-protocol"];
    const cgi = spawn("/usr/lib/git-core/git-http-backend", [], { env });
    request.pipe(cgi.stdin);
    let buffer = Buffer.alloc(0);
    let headersDone = false;
    cgi.stdout.on("data", (chunk) => {
      if (headersDone) {
        response.write(chunk);
        return;
      }
      buffer = Buffer.concat([buffer, chunk]);
      const end = buffer.indexOf("\r\n\r\n");
      if (end < 0) return;
      headersDone = true;
      let status = 200;
      const headers = {};
      for (const line of buffer
        .subarray(0, end)
        .toString("latin1")
        .split("\r\n")) {
        const colon = line.indexOf(":");
        const name = line.slice(0, colon).trim();
        const value = line.slice(colon + 1).trim();
        if (name.toLowerCase() === "status")
          status = Number.parseInt(value, 10);
        else headers[name] = value;
      }
      response.writeHead(status, headers);
      response.write(buffer.subarray(end + 4));
    });
    cgi.stdout.on("end", () => response.end());
    cgi.on("error", () => response.destroy());
  };
  const plain = createHttp(handler("http"));
  const secure = createHttps(
    {
      key: readFileSync(certificate.key),
      cert: readFileSync(certificate.cert),
    },
    handler("https"),
  );
  // The servers read from a stream of their own: handing them the raw
  // socket would bypass the first bytes read to tell the protocols apart.
  const front = createNet((socket) => {
    socket.once("data", (first) => {
      const stream = new Duplex({
        read() {
          socket.resume();
        },
        write(chunk, encoding, done) {
          socket.write(chunk, encoding, done);
        },
        final(done) {
          socket.end();
          done();
        },
        destroy(error, done) {
          socket.destroy();
          done(error);
        },
      });
      socket.on("data", (chunk) => {
        if (!stream.push(chunk)) socket.pause();
      });
      socket.on("end", () => stream.push(null));
      socket.on("error", (error) => stream.destroy(error));
      socket.on("close", () => stream.destroy());
      stream.push(first);
      (first[0] === 0x16 ? secure : plain).emit("connection", stream);
    });
  });
  await new Promise((done) => front.listen(0, "127.0.0.1", done));
  const { port } = front.address();
  return {
    port,
    seen,
    users,
    close: () =>
      new Promise((done) => {
        front.close(() => done());
        plain.closeAllConnections?.();
        secure.closeAllConnections?.();
      }),
  };
}
