// Gitea- and GitLab-shaped hosting services on 127.0.0.1 for the end-to-end
// runs: the REST paths the review commands use, answered from a small model
// whose branches live in real bare repositories, which the same port serves
// over smart HTTP. Whatever the program writes (merges with the head they
// pinned, comments, reviewers, approvals, state changes) is recorded so a
// test can check it.
import { execFileSync, spawnSync } from "node:child_process";
import { join } from "node:path";
import { makeCertificate, startGitServer } from "./git_http_server.mjs";

const git = (bare, ...args) =>
  execFileSync("git", ["-C", bare, ...args], { encoding: "utf8" }).trim();

// A trial merge of the two branches in the bare repository; null when it
// stops on conflicts.
function mergedTree(bare, base, head) {
  const run = spawnSync(
    "git",
    [
      "-C",
      bare,
      "merge-tree",
      "--write-tree",
      `refs/heads/${base}`,
      `refs/heads/${head}`,
    ],
    { encoding: "utf8" },
  );
  return run.status === 0 ? run.stdout.split("\n")[0].trim() : null;
}

function readBody(request) {
  return new Promise((resolve) => {
    let text = "";
    request.setEncoding("utf8");
    request.on("data", (chunk) => (text += chunk));
    request.on("end", () => {
      try {
        resolve(text === "" ? null : JSON.parse(text));
      } catch {
        resolve(null);
      }
    });
  });
}

// A list the service answers on its first page only.
const firstPage = (query, list) =>
  Number(query.get("page") ?? "1") > 1 ? [] : list();

function send(response, status, body, headers = {}) {
  response.writeHead(status, {
    "Content-Type": "application/json",
    ...headers,
  });
  response.end(JSON.stringify(body));
}

// repositories: [{ id, fullName, bare, cloneUrl }] (cloneUrl, the address
// the repository list gives, is the service's own unless set).
// pulls: [{ number, repository (its fullName), title, body, author, head,
// base, state ("open", "draft", "closed", "merged"), createdAt, updatedAt,
// reviewers: [login] }].
// users: [{ id, login, name }].
// issues (Gitea): [{ id, number, repository, title, body, author, state,
// labels: [name], assignees: [login], comments, updatedAt }], listed
// `issuePageSize` at a time, newest first; labels: { fullName: [{ id, name,
// color }] }; `failLabelSaves` label saves are refused before one succeeds.
// `failAssignments` reviewer assignments are refused before one succeeds;
// created pull requests join `pulls`.
// boards (GitLab): [{ id, name, project (fullName), lists: [{ id, label,
// position, limit }] }] over boardIssues: [{ id, iid, project, title,
// description, state ("opened", "closed"), labels: [name], assignees:
// [login] }]; `failMoves` card moves are refused before one succeeds.
export async function startHostingStandIn({
  kind,
  projectRoot,
  certificate,
  token,
  gitUsers,
  repositories,
  pulls,
  users,
  mergeMethods = ["merge", "squash"],
  issues = [],
  labels = {},
  issuePageSize = 100,
  failLabelSaves = 0,
  failAssignments = 0,
  boards = [],
  boardIssues = [],
  failMoves = 0,
}) {
  const record = {
    tokens: [],
    merges: [],
    refusedMerges: [],
    comments: [],
    approvals: [],
    stateChanges: [],
    reviewerSets: [],
    requests: [],
    createdIssues: [],
    issueComments: [],
    issueStateChanges: [],
    labelSets: [],
    refusedLabelSets: [],
    createdPulls: [],
    refusedAssignments: [],
    boardMoves: [],
    refusedMoves: [],
  };
  let assignmentRefusals = failAssignments;
  let moveRefusals = failMoves;
  let labelRefusals = failLabelSaves;
  let nextIssueId = 5000;
  let nextCommentId = 100;
  let port = 0;
  const origin = () => `http://127.0.0.1:${port}`;
  // Issues and pull requests share one row of numbers, as on Gitea.
  const nextNumber = () =>
    Math.max(
      0,
      ...issues.map((entry) => entry.number),
      ...pulls.map((entry) => entry.number),
    ) + 1;
  const repositoryOf = (pull) =>
    repositories.find((repository) => repository.fullName === pull.repository);
  const headSha = (pull) =>
    git(repositoryOf(pull).bare, "rev-parse", `refs/heads/${pull.head}`);
  const mergeable = (pull) =>
    mergedTree(repositoryOf(pull).bare, pull.base, pull.head) !== null;
  const touch = (pull) => (pull.updatedAt = new Date().toISOString());
  const person = (login) =>
    users.find((user) => user.login === login) ?? { id: 0, login, name: login };
  const diffStat = (pull) => {
    const bare = repositoryOf(pull).bare;
    const lines = git(
      bare,
      "diff",
      "--numstat",
      `refs/heads/${pull.base}...refs/heads/${pull.head}`,
    )
      .split("\n")
      .filter(Boolean)
      .map((line) => line.split("\t"));
    return {
      additions: lines.reduce((sum, [added]) => sum + Number(added), 0),
      deletions: lines.reduce((sum, [, removed]) => sum + Number(removed), 0),
      files: lines.length,
    };
  };

  function merge(pull, pinned, method) {
    const current = headSha(pull);
    if (pinned && pinned !== current) {
      record.refusedMerges.push({ number: pull.number, pinned, current });
      return {
        status: 409,
        message: "The head of the pull request has moved.",
      };
    }
    const bare = repositoryOf(pull).bare;
    const tree = mergedTree(bare, pull.base, pull.head);
    if (tree === null)
      return { status: 405, message: "The pull request has merge conflicts." };
    const base = git(bare, "rev-parse", `refs/heads/${pull.base}`);
    const commit = git(
      bare,
      "-c",
      "user.name=Stand-in",
      "-c",
      "user.email=stand-in@127.0.0.1",
      "commit-tree",
      tree,
      "-p",
      base,
      "-p",
      current,
      "-m",
      `Merge #${pull.number}`,
    );
    git(bare, "update-ref", `refs/heads/${pull.base}`, commit);
    record.merges.push({ number: pull.number, pinned: pinned ?? null, method });
    pull.state = "merged";
    touch(pull);
    return { status: 200 };
  }

  const authorised = (request) => {
    const header =
      kind === "gitlab"
        ? request.headers["private-token"]
        : (request.headers.authorization ?? "").replace(/^token /, "");
    record.tokens.push(header ?? "");
    return header === token;
  };

  // ---- Gitea ----
  const giteaComment = (comment) => ({
    id: comment.id,
    user: { login: comment.author },
    body: comment.body,
    created_at: comment.createdAt,
  });
  function giteaPull(pull, detailed) {
    const repository = repositoryOf(pull);
    const merged = pull.state === "merged";
    const item = {
      number: pull.number,
      title: pull.title,
      body: pull.body,
      user: { login: pull.author },
      state:
        pull.state === "open" || pull.state === "draft" ? "open" : "closed",
      html_url: `${origin()}/${repository.fullName}/pulls/${pull.number}`,
      created_at: pull.createdAt,
      updated_at: pull.updatedAt,
    };
    if (!detailed) {
      // The issue search knows neither branches nor the head.
      return {
        ...item,
        repository: { id: repository.id, full_name: repository.fullName },
        pull_request: { merged, merged_at: merged ? pull.updatedAt : null },
      };
    }
    const stat = diffStat(pull);
    return {
      ...item,
      head: { ref: pull.head, label: pull.head, sha: headSha(pull) },
      base: { ref: pull.base, label: pull.base },
      mergeable: mergeable(pull),
      merged,
      additions: stat.additions,
      deletions: stat.deletions,
      changed_files: stat.files,
      requested_reviewers: pull.reviewers.map((login) => ({ login })),
      assignees: pull.reviewers.map((login) => ({
        login,
        full_name: person(login).name,
      })),
    };
  }

  const repositoryLabels = (fullName) => labels[fullName] ?? [];
  function giteaIssue(issue) {
    const repository = repositories.find(
      (entry) => entry.fullName === issue.repository,
    );
    return {
      id: issue.id,
      number: issue.number,
      title: issue.title,
      body: issue.body,
      user: { login: issue.author },
      state: issue.state,
      labels: issue.labels.map(
        (name) =>
          repositoryLabels(issue.repository).find(
            (label) => label.name === name,
          ) ?? { id: 0, name },
      ),
      assignees: issue.assignees.map((login) => ({
        login,
        full_name: person(login).name,
      })),
      html_url: `${origin()}/${issue.repository}/issues/${issue.number}`,
      created_at: issue.updatedAt,
      updated_at: issue.updatedAt,
      repository: { id: repository?.id ?? 0, full_name: issue.repository },
    };
  }

  async function giteaIssueRequest(request, response, issue, tail, query) {
    const method = request.method;
    if (tail === "" && method === "GET")
      return send(response, 200, giteaIssue(issue));
    if (tail === "" && method === "PATCH") {
      const body = await readBody(request);
      if (body?.state !== undefined) {
        record.issueStateChanges.push({
          number: issue.number,
          state: body.state,
        });
        issue.state = body.state;
      }
      if (body?.assignees !== undefined) issue.assignees = [...body.assignees];
      issue.updatedAt = new Date().toISOString();
      return send(response, 201, giteaIssue(issue));
    }
    if (tail === "/labels" && method === "PUT") {
      const body = await readBody(request);
      const ids = body?.labels ?? [];
      if (labelRefusals > 0) {
        labelRefusals--;
        record.refusedLabelSets.push({ number: issue.number, ids });
        return send(response, 500, { message: "label storage is unavailable" });
      }
      const known = repositoryLabels(issue.repository);
      issue.labels = ids.map(
        (id) =>
          known.find((label) => label.id === Number(id))?.name ?? String(id),
      );
      record.labelSets.push({ number: issue.number, labels: issue.labels });
      return send(response, 200, giteaIssue(issue).labels);
    }
    if (tail === "/comments") {
      const comments = (issue.comments ??= []);
      if (method === "GET") {
        return send(
          response,
          200,
          firstPage(query, () => comments.map(giteaComment)),
        );
      }
      const body = await readBody(request);
      const comment = {
        id: nextCommentId++,
        author: "robot",
        body: body?.body ?? "",
        createdAt: new Date().toISOString(),
      };
      comments.push(comment);
      record.issueComments.push({ number: issue.number, body: comment.body });
      return send(response, 201, giteaComment(comment));
    }
    return send(response, 404, { message: "Not found" });
  }

  async function gitea(request, response, path, query) {
    if (path === "/api/v1/user/repos") {
      return send(
        response,
        200,
        firstPage(query, () =>
          repositories.map((repository) => ({
            id: repository.id,
            name: repository.fullName.split("/").pop(),
            full_name: repository.fullName,
            clone_url:
              repository.cloneUrl ?? `${origin()}/${repository.fullName}.git`,
            html_url: `${origin()}/${repository.fullName}`,
          })),
        ),
      );
    }
    if (
      path === "/api/v1/repos/issues/search" &&
      query.get("type") === "issues"
    ) {
      const page = Math.max(1, Number(query.get("page") ?? "1"));
      const ordered = [...issues].sort((a, b) => b.number - a.number);
      const slice = ordered.slice(
        (page - 1) * issuePageSize,
        page * issuePageSize,
      );
      const more = page * issuePageSize < ordered.length;
      const headers = more
        ? {
            Link: `<${origin()}${path}?type=issues&page=${page + 1}>; rel="next"`,
          }
        : {};
      return send(response, 200, slice.map(giteaIssue), headers);
    }
    if (path === "/api/v1/repos/issues/search") {
      const state = query.get("state");
      const page = Number(query.get("page") ?? "1");
      const list = pulls.filter((pull) =>
        state === "open"
          ? pull.state === "open" || pull.state === "draft"
          : pull.state === "closed" || pull.state === "merged",
      );
      return send(
        response,
        200,
        page > 1 ? [] : list.map((pull) => giteaPull(pull, false)),
      );
    }
    const match = /^\/api\/v1\/repos\/([^/]+)\/([^/]+)(\/.*)?$/.exec(path);
    if (!match) return send(response, 404, { message: "Not found" });
    const fullName = `${decodeURIComponent(match[1])}/${decodeURIComponent(match[2])}`;
    const repository = repositories.find(
      (entry) => entry.fullName === fullName,
    );
    if (!repository)
      return send(response, 404, { message: "Repository not found" });
    const rest = match[3] ?? "";
    if (rest === "") {
      return send(response, 200, {
        id: repository.id,
        full_name: fullName,
        allow_merge_commits: mergeMethods.includes("merge"),
        allow_squash_merge: mergeMethods.includes("squash"),
        allow_rebase: mergeMethods.includes("rebase"),
        allow_rebase_explicit: mergeMethods.includes("rebase-merge"),
        allow_fast_forward_only_merge:
          mergeMethods.includes("fast-forward-only"),
        default_branch: "main",
      });
    }
    if (rest === "/branches") {
      const names = git(
        repository.bare,
        "for-each-ref",
        "--format=%(refname:short)",
        "refs/heads",
      )
        .split("\n")
        .filter(Boolean);
      return send(
        response,
        200,
        firstPage(query, () => names.map((name) => ({ name }))),
      );
    }
    if (rest === "/pulls" && request.method === "POST") {
      const body = await readBody(request);
      const number = nextNumber();
      const now = new Date().toISOString();
      const pull = {
        number,
        repository: fullName,
        title: body?.title ?? "",
        body: body?.body ?? "",
        author: "robot",
        head: body?.head ?? "",
        base: body?.base ?? "",
        state: "open",
        createdAt: now,
        updatedAt: now,
        reviewers: [],
      };
      pulls.push(pull);
      record.createdPulls.push({
        number,
        head: pull.head,
        base: pull.base,
        title: pull.title,
        body: pull.body,
      });
      return send(response, 201, giteaPull(pull, true));
    }
    if (rest === "/labels") {
      return send(
        response,
        200,
        firstPage(query, () => repositoryLabels(fullName)),
      );
    }
    if (rest === "/issues" && request.method === "POST") {
      const body = await readBody(request);
      const number = nextNumber();
      const issue = {
        id: nextIssueId++,
        number,
        repository: fullName,
        title: body?.title ?? "",
        body: body?.body ?? "",
        author: "robot",
        state: "open",
        labels: [],
        assignees: [],
        updatedAt: new Date().toISOString(),
      };
      issues.push(issue);
      record.createdIssues.push({
        number,
        title: issue.title,
        body: issue.body,
      });
      return send(response, 201, giteaIssue(issue));
    }
    const issueMatch = /^\/issues\/(\d+)(\/.*)?$/.exec(rest);
    const issue =
      issueMatch &&
      issues.find(
        (entry) =>
          entry.repository === fullName &&
          entry.number === Number(issueMatch[1]),
      );
    if (issue)
      return giteaIssueRequest(
        request,
        response,
        issue,
        issueMatch[2] ?? "",
        query,
      );
    if (rest === "/assignees") {
      return send(
        response,
        200,
        firstPage(query, () =>
          users.map((user) => ({
            id: user.id,
            login: user.login,
            full_name: user.name,
          })),
        ),
      );
    }
    const item = /^\/(pulls|issues)\/(\d+)(\/.*)?$/.exec(rest);
    const pull =
      item &&
      pulls.find(
        (entry) =>
          entry.repository === fullName && entry.number === Number(item[2]),
      );
    if (!pull)
      return send(response, 404, { message: "Pull request not found" });
    const tail = item[3] ?? "";
    const method = request.method;
    if (item[1] === "pulls" && tail === "" && method === "GET")
      return send(response, 200, giteaPull(pull, true));
    if (item[1] === "pulls" && tail === "" && method === "PATCH") {
      const body = await readBody(request);
      record.stateChanges.push({ number: pull.number, state: body?.state });
      pull.state = body?.state === "closed" ? "closed" : "open";
      touch(pull);
      return send(response, 201, giteaPull(pull, true));
    }
    if (item[1] === "pulls" && tail === "/merge" && method === "POST") {
      const body = await readBody(request);
      const outcome = merge(pull, body?.head_commit_id, body?.Do);
      return outcome.status === 200
        ? send(response, 200, {})
        : send(response, outcome.status, { message: outcome.message });
    }
    if (item[1] === "pulls" && tail === "/reviews" && method === "POST") {
      const body = await readBody(request);
      record.approvals.push({ number: pull.number, event: body?.event });
      return send(response, 200, { id: 1, state: "APPROVED" });
    }
    if (item[1] === "issues" && tail === "/comments") {
      if (method === "GET") {
        const page = Number(query.get("page") ?? "1");
        return send(
          response,
          200,
          page > 1 ? [] : (pull.comments ?? []).map(giteaComment),
        );
      }
      const body = await readBody(request);
      const comment = {
        id: nextCommentId++,
        author: "robot",
        body: body?.body ?? "",
        createdAt: new Date().toISOString(),
      };
      (pull.comments ??= []).push(comment);
      record.comments.push({ number: pull.number, body: comment.body });
      touch(pull);
      return send(response, 201, giteaComment(comment));
    }
    if (item[1] === "issues" && tail === "") {
      if (method === "PATCH") {
        const body = await readBody(request);
        if (assignmentRefusals > 0) {
          assignmentRefusals--;
          record.refusedAssignments.push({
            number: pull.number,
            users: body?.assignees ?? [],
          });
          return send(response, 403, {
            message: "assignment is not allowed right now",
          });
        }
        pull.reviewers = [...(body?.assignees ?? [])];
        record.reviewerSets.push({
          number: pull.number,
          users: pull.reviewers,
        });
      }
      return send(response, 201, {
        number: pull.number,
        assignees: pull.reviewers.map((login) => ({
          login,
          full_name: person(login).name,
        })),
      });
    }
    return send(response, 404, { message: "Not found" });
  }

  // ---- GitLab ----
  const gitlabState = (pull) =>
    pull.state === "open" || pull.state === "draft" ? "opened" : pull.state;
  const gitlabStatus = (pull) =>
    pull.state === "merged"
      ? "not_open"
      : mergeable(pull)
        ? "mergeable"
        : "conflict";
  function gitlabRequest(pull) {
    const repository = repositoryOf(pull);
    const stat = diffStat(pull);
    return {
      iid: pull.number,
      project_id: repository.id,
      references: { full: `${repository.fullName}!${pull.number}` },
      title: pull.title,
      description: pull.body,
      author: { name: pull.author, username: pull.author },
      state: gitlabState(pull),
      draft: pull.state === "draft",
      source_branch: pull.head,
      target_branch: pull.base,
      web_url: `${origin()}/${repository.fullName}/-/merge_requests/${pull.number}`,
      created_at: pull.createdAt,
      updated_at: pull.updatedAt,
      reviewers: pull.reviewers.map((login) => ({
        id: person(login).id,
        username: login,
        name: person(login).name,
      })),
      assignees: pull.reviewers.map((login) => ({
        id: person(login).id,
        username: login,
        name: person(login).name,
      })),
      changes_count: String(stat.files),
      detailed_merge_status: gitlabStatus(pull),
      sha: headSha(pull),
    };
  }
  const gitlabNote = (comment) => ({
    id: comment.id,
    author: { name: comment.author, username: comment.author },
    body: comment.body,
    created_at: comment.createdAt,
    system: comment.system ?? false,
  });

  // ---- GitLab boards ----
  function gitlabBoardIssue(issue) {
    return {
      id: issue.id,
      iid: issue.iid,
      title: issue.title,
      description: issue.description ?? "",
      state: issue.state,
      labels: issue.labels,
      assignees: issue.assignees.map((login) => ({
        id: person(login).id,
        username: login,
        name: person(login).name,
      })),
      references: { full: `${issue.project}#${issue.iid}` },
      web_url: `${origin()}/${issue.project}/-/issues/${issue.iid}`,
    };
  }

  // Answers the board paths of one project; false for any other path.
  async function gitlabBoards(request, response, repository, rest, query) {
    const projectBoards = boards.filter(
      (board) => board.project === repository.fullName,
    );
    if (rest === "/boards") {
      send(
        response,
        200,
        firstPage(query, () =>
          projectBoards.map((board) => ({ id: board.id, name: board.name })),
        ),
      );
      return true;
    }
    const boardMatch = /^\/boards\/(\d+)(\/lists)?$/.exec(rest);
    if (boardMatch) {
      const board = projectBoards.find(
        (entry) => entry.id === Number(boardMatch[1]),
      );
      if (!board) send(response, 404, { message: "404 Board Not Found" });
      else if (boardMatch[2]) {
        const lists = board.lists.map((list) => ({
          id: list.id,
          position: list.position,
          max_issue_count: list.limit ?? 0,
          label: { id: list.id, name: list.label },
        }));
        send(
          response,
          200,
          firstPage(query, () => lists),
        );
      } else
        send(response, 200, { id: board.id, name: board.name, labels: [] });
      return true;
    }
    if (rest === "/issues" && request.method === "GET" && boards.length > 0) {
      const list = boardIssues.filter(
        (issue) => issue.project === repository.fullName,
      );
      send(
        response,
        200,
        firstPage(query, () => list.map(gitlabBoardIssue)),
      );
      return true;
    }
    const issueMatch = /^\/issues\/(\d+)$/.exec(rest);
    if (issueMatch && request.method === "PUT" && boards.length > 0) {
      const issue = boardIssues.find(
        (entry) =>
          entry.project === repository.fullName &&
          entry.iid === Number(issueMatch[1]),
      );
      const body = await readBody(request);
      if (!issue) send(response, 404, { message: "404 Issue Not Found" });
      else if (moveRefusals > 0) {
        moveRefusals--;
        record.refusedMoves.push({ number: issue.iid, changes: body });
        send(response, 403, {
          message: "403 Forbidden - write access required",
        });
      } else {
        record.boardMoves.push({ number: issue.iid, changes: body });
        const removed = String(body?.remove_labels ?? "")
          .split(",")
          .filter(Boolean);
        issue.labels = issue.labels.filter((label) => !removed.includes(label));
        if (body?.add_labels && !issue.labels.includes(body.add_labels))
          issue.labels.push(body.add_labels);
        if (body?.state_event === "close") issue.state = "closed";
        if (body?.state_event === "reopen") issue.state = "opened";
        send(response, 200, gitlabBoardIssue(issue));
      }
      return true;
    }
    return false;
  }

  async function gitlab(request, response, path, query) {
    if (path === "/api/v4/projects" && boards.length > 0) {
      const projects = [...new Set(boards.map((board) => board.project))].map(
        (fullName) => {
          const repository = repositories.find(
            (entry) => entry.fullName === fullName,
          );
          return {
            id: repository?.id ?? 0,
            path_with_namespace: fullName,
            web_url: `${origin()}/${fullName}`,
          };
        },
      );
      return send(
        response,
        200,
        firstPage(query, () => projects),
      );
    }
    if (path === "/api/v4/groups") return send(response, 200, []);
    if (path === "/api/v4/merge_requests") {
      const state = query.get("state");
      const list = pulls.filter((pull) => gitlabState(pull) === state);
      return send(response, 200, list.map(gitlabRequest));
    }
    const match = /^\/api\/v4\/projects\/([^/]+)(\/.*)?$/.exec(path);
    if (!match) return send(response, 404, { message: "404 Not found" });
    const key = decodeURIComponent(match[1]);
    const repository = repositories.find(
      (entry) => String(entry.id) === key || entry.fullName === key,
    );
    if (!repository)
      return send(response, 404, { message: "404 Project Not Found" });
    const rest = match[2] ?? "";
    if (await gitlabBoards(request, response, repository, rest, query)) return;
    if (rest === "")
      return send(response, 200, {
        id: repository.id,
        path_with_namespace: repository.fullName,
        squash_option: mergeMethods.includes("squash")
          ? "default_off"
          : "never",
      });
    if (rest === "/members/all") {
      const page = Number(query.get("page") ?? "1");
      return send(
        response,
        200,
        page > 1
          ? []
          : users.map((user) => ({
              id: user.id,
              username: user.login,
              name: user.name,
              state: "active",
            })),
      );
    }
    const item = /^\/merge_requests\/(\d+)(\/.*)?$/.exec(rest);
    const pull =
      item &&
      pulls.find(
        (entry) =>
          entry.repository === repository.fullName &&
          entry.number === Number(item[1]),
      );
    if (!pull) return send(response, 404, { message: "404 Not found" });
    const tail = item[2] ?? "";
    const method = request.method;
    if (tail === "" && method === "GET")
      return send(response, 200, gitlabRequest(pull));
    if (tail === "" && method === "PUT") {
      const event = query.get("state_event");
      if (event) {
        record.stateChanges.push({ number: pull.number, state: event });
        pull.state = event === "close" ? "closed" : "open";
      } else {
        const body = await readBody(request);
        pull.reviewers = (body?.assignee_ids ?? [])
          .filter((id) => id !== 0)
          .map(
            (id) => users.find((user) => user.id === id)?.login ?? String(id),
          );
        record.reviewerSets.push({
          number: pull.number,
          users: pull.reviewers,
        });
      }
      touch(pull);
      return send(response, 200, gitlabRequest(pull));
    }
    if (tail === "/diffs") {
      const bare = repositoryOf(pull).bare;
      const text = git(
        bare,
        "diff",
        `refs/heads/${pull.base}...refs/heads/${pull.head}`,
      );
      return send(response, 200, text === "" ? [] : [{ diff: text }]);
    }
    if (tail === "/notes") {
      if (method === "GET")
        return send(response, 200, (pull.comments ?? []).map(gitlabNote));
      const body = await readBody(request);
      const comment = {
        id: nextCommentId++,
        author: "robot",
        body: body?.body ?? "",
        createdAt: new Date().toISOString(),
      };
      (pull.comments ??= []).push(comment);
      record.comments.push({ number: pull.number, body: comment.body });
      touch(pull);
      return send(response, 201, gitlabNote(comment));
    }
    if (tail === "/merge" && method === "PUT") {
      const body = await readBody(request);
      const outcome = merge(
        pull,
        body?.sha,
        body?.squash === true
          ? "squash"
          : body?.squash === false
            ? "merge"
            : "default",
      );
      return outcome.status === 200
        ? send(response, 200, gitlabRequest(pull))
        : send(response, outcome.status, { message: outcome.message });
    }
    if (tail === "/approve" && method === "POST") {
      record.approvals.push({ number: pull.number, event: "approve" });
      return send(response, 201, { approved: true });
    }
    return send(response, 404, { message: "404 Not found" });
  }

  const api = (request, response) => {
    if (!request.url.startsWith("/api/")) return false;
    const url = new URL(request.url, "http://127.0.0.1");
    record.requests.push(`${request.method} ${url.pathname}`);
    if (!authorised(request)) {
      send(response, 401, { message: "token is required" });
      return true;
    }
    const handle = kind === "gitlab" ? gitlab : gitea;
    handle(request, response, url.pathname, url.searchParams).catch((error) =>
      send(response, 500, { message: String(error) }),
    );
    return true;
  };

  const server = await startGitServer({
    projectRoot,
    certificate,
    users: gitUsers,
    api,
  });
  port = server.port;
  return {
    ...server,
    origin: origin(),
    record,
    pulls,
    issues,
    boardIssues,
    // The next `count` card moves are refused.
    refuseMoves: (count) => (moveRefusals = count),
  };
}

// A bare repository under `root` named like the service names it, with a
// main branch and the given branches, each a commit on main that writes
// one file. Answers its path.
export function makeHostedRepository(root, fullName, branches) {
  const bare = join(root, `${fullName}.git`);
  const work = join(root, "seed", fullName);
  const run = (cwd, ...args) =>
    execFileSync("git", args, {
      cwd,
      env: {
        ...process.env,
        GIT_AUTHOR_NAME: "Seed",
        GIT_AUTHOR_EMAIL: "seed@127.0.0.1",
        GIT_COMMITTER_NAME: "Seed",
        GIT_COMMITTER_EMAIL: "seed@127.0.0.1",
      },
    });
  execFileSync("git", ["init", "-q", "--bare", "-b", "main", bare]);
  execFileSync("git", ["init", "-q", "-b", "main", work]);
  run(work, "commit", "-q", "--allow-empty", "-m", "Start");
  for (const [branch, files] of Object.entries(branches)) {
    run(work, "checkout", "-q", "-B", branch, "main");
    for (const [file, text] of Object.entries(files)) {
      execFileSync("sh", [
        "-c",
        'printf "%s" "$1" > "$2"',
        "sh",
        text,
        join(work, file),
      ]);
      run(work, "add", file);
    }
    run(work, "commit", "-q", "-m", `Change on ${branch}`);
  }
  run(work, "push", "-q", bare, "--all");
  return bare;
}

// A stand-in with its own certificate under `root` that serves one hosted
// repository made there (`branches` as for makeHostedRepository) to the
// user "robot" with `token`; the other options as for startHostingStandIn.
// The bare repository's path is the answer's `bare`; `cloneUrl` as for
// startHostingStandIn's repositories.
export async function startRobotStandIn(
  root,
  { repository: { id, fullName, branches = {}, cloneUrl }, token, ...options },
) {
  const bare = makeHostedRepository(root, fullName, branches);
  const service = await startHostingStandIn({
    projectRoot: root,
    certificate: makeCertificate(root),
    token,
    gitUsers: new Map([["robot:" + token, null]]),
    repositories: [{ id, fullName, bare, cloneUrl }],
    ...options,
  });
  return Object.assign(service, { bare });
}

// ---- The review runs' repository ----
// The people of "team/app": authors, reviewers and assignable users.
export const ADA = { id: 11, login: "ada", name: "Ada Lovelace" };
export const GRACE = { id: 12, login: "grace", name: "Grace Hopper" };

const minutesAgo = (minutes) =>
  new Date(Date.now() - minutes * 60000).toISOString();

// An open request of `head` into main on "team/app" by Ada, with no body
// and no reviewers, made `created` and last changed `updated` minutes ago;
// `fields` (as startHostingStandIn's pulls) over these.
export function openPull(number, head, title, { created, updated, ...fields }) {
  return {
    number,
    repository: "team/app",
    title,
    body: "",
    author: "ada",
    head,
    base: "main",
    state: "open",
    createdAt: minutesAgo(created),
    updatedAt: minutesAgo(updated),
    reviewers: [],
    ...fields,
  };
}

// The Gitea-shaped stand-in serving "team/app" (id 7) to "robot" with
// `token`, its `branches` as for makeHostedRepository; Ada and Grace its
// users and no requests unless `options` (as for startHostingStandIn) says
// otherwise.
export function startTeamAppStandIn(root, token, branches, options = {}) {
  return startRobotStandIn(root, {
    kind: "gitea",
    token,
    repository: { id: 7, fullName: "team/app", branches },
    users: [ADA, GRACE],
    pulls: [],
    ...options,
  });
}
