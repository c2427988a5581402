// The review commands of the program against the Gitea- and GitLab-shaped
// stand-ins: lists, details with a head, comments, reviewers, a merge that
// pins the head it was shown (and is refused once the branch moved), close
// and reopen. Runs the commands without a window, as the interface sends
// them.
import assert from "node:assert/strict";
import { execFile, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { makeCertificate } from "./git_http_server.mjs";
import { makeHostedRepository, startHostingStandIn } from "./hosting_stand_in.mjs";
import { root } from "./support.mjs";

const invokeBinary = join(root, "build/quarn-invoke");
const TOKEN = "stand-in-token";

// Asynchronous, so the stand-ins in this process keep answering.
function invoke(command, args) {
  return new Promise((resolve, reject) =>
    execFile(invokeBinary, [command, JSON.stringify(args)], (error, stdout, stderr) => {
      if (error) reject(new Error(stderr.trim() || stdout.trim()));
      else resolve(JSON.parse(stdout));
    }),
  );
}

async function refused(command, args) {
  try {
    await invoke(command, args);
  } catch (error) {
    return error.message;
  }
  throw new Error(`${command} was expected to fail`);
}

const work = mkdtempSync(join(tmpdir(), "quarn-hosting-"));
const certificate = makeCertificate(work);
const now = Date.now();
const at = (minutes) => new Date(now - minutes * 60000).toISOString();

async function check(kind) {
  const projectRoot = join(work, kind);
  const bare = makeHostedRepository(projectRoot, "team/app", {
    feature: { "feature.txt": "new\n" },
    conflict: { "shared.txt": "theirs\n" },
    main: { "shared.txt": "ours\n" },
  });
  const service = await startHostingStandIn({
    kind,
    projectRoot,
    certificate,
    token: TOKEN,
    gitUsers: new Map([["robot:" + TOKEN, null]]),
    repositories: [{ id: 7, fullName: "team/app", bare }],
    users: [
      { id: 11, login: "ada", name: "Ada Lovelace" },
      { id: 12, login: "grace", name: "Grace Hopper" },
    ],
    pulls: [
      {
        number: 1,
        repository: "team/app",
        title: "Add the feature",
        body: "<img src=x onerror=alert(1)> plain",
        author: "ada",
        head: "feature",
        base: "main",
        state: "open",
        createdAt: at(90),
        updatedAt: at(5),
        reviewers: [],
      },
      {
        number: 2,
        repository: "team/app",
        title: "Conflicting change",
        body: "",
        author: "grace",
        head: "conflict",
        base: "main",
        state: "open",
        createdAt: at(60),
        updatedAt: at(30),
        reviewers: [],
      },
    ],
  });
  const provider = kind === "gitlab" ? "gitlab-self-hosted" : "gitea";
  const account = { provider, baseUrl: service.origin, username: "robot", token: TOKEN };
  try {
    const open = await invoke("list_integration_review_requests", { ...account, state: "open" });
    assert.deepEqual(open.map((request) => request.number).sort(), [1, 2]);
    const first = open.find((request) => request.number === 1);
    assert.equal(first.repositoryName, "team/app");

    const details = await invoke("get_integration_review_details", { ...account, request: first });
    assert.equal(details.sourceBranch, "feature");
    assert.equal(details.mergeStatus, "mergeable");
    assert.equal(details.description, "<img src=x onerror=alert(1)> plain");
    assert.match(details.headSha, /^[0-9a-f]{40}$/);
    const conflicted = await invoke("get_integration_review_details", {
      ...account,
      request: open.find((request) => request.number === 2),
    });
    assert.equal(conflicted.mergeStatus, "conflicts");

    await invoke("add_integration_review_comment", { ...account, request: details, body: "  Looks good  " });
    assert.deepEqual(service.record.comments, [{ number: 1, body: "Looks good" }]);

    const target = { repository: "team/app", repositoryId: "7", number: 1, kind: "review" };
    const people = await invoke("list_integration_assignees", {
      ...account,
      target: { ...target, number: 0 },
    });
    assert.deepEqual(people.map((person) => person.username), ["ada", "grace"]);
    await invoke("set_integration_assignees", { ...account, target, users: [people[1]] });
    assert.deepEqual(service.record.reviewerSets, [{ number: 1, users: ["grace"] }]);

    const options = await invoke("get_integration_review_merge_options", {
      provider,
      baseUrl: service.origin,
      token: TOKEN,
      repositoryId: "7",
      repositoryName: "team/app",
    });
    assert.ok(options.methods.includes("merge"));

    // Someone pushes after the details were shown: the pinned merge fails.
    const seed = join(work, `${kind}-push`);
    execFileSync("git", ["clone", "-q", bare, seed]);
    execFileSync("git", ["-C", seed, "checkout", "-q", "feature"]);
    execFileSync("git", ["-C", seed, "-c", "user.name=x", "-c", "user.email=x@127.0.0.1", "commit", "-q", "--allow-empty", "-m", "Later"]);
    execFileSync("git", ["-C", seed, "push", "-q", "origin", "feature"]);
    const action = {
      ...account,
      repositoryId: "7",
      repositoryName: "team/app",
      number: 1,
      action: "merge",
      mergeMethod: "merge",
    };
    const message = await refused("run_integration_review_action", { ...action, expectedHeadSha: details.headSha });
    assert.match(message, /^Could not merge review request: /);
    assert.equal(service.record.refusedMerges[0].pinned, details.headSha);
    assert.equal(service.record.merges.length, 0);

    const fresh = await invoke("get_integration_review_details", { ...account, request: first });
    await invoke("run_integration_review_action", { ...action, expectedHeadSha: fresh.headSha });
    assert.deepEqual(service.record.merges, [{ number: 1, pinned: fresh.headSha, method: "merge" }]);
    const merged = await invoke("list_integration_review_requests", { ...account, state: "merged" });
    assert.deepEqual(merged.map((request) => request.number), [1]);

    const closing = { ...action, number: 2, action: "close", mergeMethod: undefined };
    await invoke("run_integration_review_action", closing);
    await invoke("run_integration_review_action", { ...closing, action: "reopen" });
    assert.equal(service.record.stateChanges.length, 2);
    assert.ok(service.record.tokens.every((token) => token === TOKEN));
    console.log(`${kind}: review commands agree with the stand-in`);
  } finally {
    await service.close();
  }
}

try {
  await check("gitea");
  await check("gitlab");
} finally {
  rmSync(work, { recursive: true, force: true });
}
