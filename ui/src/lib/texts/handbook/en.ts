// The English handbook of the help overlay. The German handbook has the same
// topics and sections with the same ids in the same order.
import type { HelpTopic } from '../../logic/help';

export const HANDBOOK_EN: HelpTopic[] = [
  {
    id: 'start',
    label: 'Getting started',
    description: 'Open a repository, understand the interface, and create your first commit.',
    sections: [
      {
        id: 'start-workflow',
        title: 'Your first Quarn workflow',
        summary:
          'Open a repository, look at what changed, stage the changes you want, write a message and commit.',
        steps: [
          'Choose “+ Repository” on the dashboard, or start Quarn with a folder path.',
          'Check the changes panel: unstaged files are listed above staged files.',
          'Stage the files that belong together, write a short message and press Commit.',
          'Push the new commit with the Push button in the repository toolbar.',
        ],
        commands: [
          { command: 'git status', description: 'See which files changed' },
          { command: 'git add <file>', description: 'Stage a file for the next commit' },
          { command: 'git commit -m "Message"', description: 'Record the staged changes' },
        ],
        note: 'Commit small, related changes: they are easier to review and to undo.',
      },
      {
        id: 'start-layout',
        title: 'Interface overview',
        summary:
          'The title bar and navigation strip sit on top; the repository view shows the sidebar, the changes and commit panels, and the history.',
        steps: [
          'The navigation switches between Dashboard, Repositories, Pull Requests and Issues & Boards.',
          'Each open repository has a tab; drag tabs to reorder them, right-click for more options.',
          'The left sidebar lists branches, worktrees, tags, stashes and files.',
          'Press Ctrl + K for the command palette: it finds actions, branches, files and loaded commits.',
        ],
        note: 'The status bar at the bottom shows the branch, its sync state and whether auto-refresh is on.',
      },
      {
        id: 'start-safety',
        title: 'Work safely',
        summary:
          'Most Git operations can be undone, as long as you know where the previous state is kept.',
        steps: [
          'Commit or stash your work before switching branches or pulling.',
          'Read the confirmation dialogs: destructive actions always ask first.',
          'Use the reflog when a commit seems to be lost.',
        ],
        commands: [
          { command: 'git stash', description: 'Put uncommitted changes aside' },
          { command: 'git reflog', description: 'List where HEAD has been' },
        ],
        note: 'Do not discard changes you have not reviewed: discarded uncommitted work cannot be recovered.',
      },
      {
        id: 'start-model',
        title: "Understand Git's core model",
        summary:
          'Git keeps snapshots (commits) linked to their parents; branches and tags are names pointing at commits.',
        steps: [
          'The working tree holds your files as you edit them.',
          'The index (staging area) holds what the next commit will contain.',
          'A commit stores a snapshot, its author, a message and its parent commits.',
          'HEAD names the commit or branch you are on.',
        ],
        commands: [
          { command: 'git log --oneline --graph', description: 'Show the commit graph' },
          { command: 'git diff --staged', description: 'Show what the next commit contains' },
        ],
      },
      {
        id: 'start-before-work',
        title: 'Checklist before every task',
        summary: 'A few checks before you start save you from conflicts and lost work later.',
        steps: [
          'Is the working tree clean, or do the open changes belong to this task?',
          'Are you on the right branch?',
          'Fetch to see whether the remote has new commits, then pull.',
          'Create a branch for the task.',
        ],
        commands: [
          { command: 'git fetch', description: 'Download new remote commits' },
          { command: 'git switch -c feature/name', description: 'Start a branch for the task' },
        ],
      },
    ],
  },
  {
    id: 'app',
    label: 'Working with Quarn',
    description: "The app's most important features, explained step by step.",
    sections: [
      {
        id: 'app-changes',
        title: 'Review and stage changes',
        summary:
          'The changes panel lists unstaged and staged files with their status; select files to stage, unstage or discard them.',
        steps: [
          'Click a file to select it; Shift and Ctrl extend the selection, Ctrl + A selects the whole list.',
          'Use the stage and unstage buttons, or stage everything at once.',
          'Right-click a file for more: stash, ignore, stop tracking, or edit lines.',
        ],
        commands: [
          { command: 'git add -A', description: 'Stage every change' },
          { command: 'git restore --staged <file>', description: 'Unstage a file' },
        ],
      },
      {
        id: 'app-history',
        title: 'History, search, and comparison',
        summary:
          'The history panel shows the commit graph; load older commits as you scroll and compare any two states.',
        steps: [
          'Select a commit to see its files; open a file to see its changes side by side.',
          'Choose which branches the graph shows.',
          'Use “Compare branches or commits” to diff two complete revisions.',
        ],
        commands: [
          { command: 'git log --graph --decorate', description: 'The history with branch names' },
          { command: 'git diff main..feature', description: 'Compare two revisions' },
        ],
      },
      {
        id: 'app-stash',
        title: 'Save temporary work with Stash',
        summary:
          'A stash puts uncommitted changes aside so that you can switch tasks with a clean working tree.',
        steps: [
          'Select files in the changes panel and choose Stash, or stash everything.',
          'Give the stash a message so you recognise it later.',
          'Apply or pop it from the stashes section of the sidebar.',
        ],
        commands: [
          { command: 'git stash push -m "Message"', description: 'Stash with a message' },
          { command: 'git stash pop', description: 'Re-apply and drop the latest stash' },
          { command: 'git stash list', description: 'List all stashes' },
        ],
        note: 'Untracked files are stashed only when “Include untracked files” is ticked.',
      },
      {
        id: 'app-repositories',
        title: 'Manage repositories and tabs',
        summary:
          'The dashboard lists open, recent and favourite repositories and groups them into workspaces.',
        steps: [
          'Open a folder with the + button of the tab strip or from the dashboard.',
          'Mark repositories as favourites and switch workspaces with the picker.',
          'Close tabs from their close button or their context menu.',
        ],
        note: 'Open tabs and workspaces are kept when Quarn restarts.',
      },
      {
        id: 'app-integrations',
        title: 'Git hosting integrations and Clone',
        summary:
          'Connect GitHub, GitLab, Gitea or Azure DevOps in the settings to clone repositories and work with pull requests and issues.',
        steps: [
          'Open Settings and add an access token for your hosting service.',
          'Clone a repository from the account list or from any URL.',
          'Open Pull Requests or Issues & Boards from the navigation.',
        ],
        commands: [{ command: 'git clone <url> <folder>', description: 'Clone a repository' }],
        note: 'Tokens are kept in the desktop keyring, never in plain files.',
      },
      {
        id: 'app-commit-detail',
        title: 'Create clean commits in Quarn',
        summary:
          'Write a message with a short first line; Quarn can suggest messages and review staged changes with AI.',
        steps: [
          'Stage only what belongs to one change.',
          'Write a summary line of about 50 characters, a blank line, then details.',
          'Tick Amend to change the last commit instead of creating a new one.',
          'Undo the last commit when it has not been pushed yet.',
        ],
        commands: [
          { command: 'git commit --amend', description: 'Change the last commit' },
          {
            command: 'git reset --soft HEAD~1',
            description: 'Undo the last commit, keep its changes',
          },
        ],
        note: 'Do not amend commits that others have already pulled.',
      },
      {
        id: 'app-branches-tags',
        title: 'Branches and tags in the app',
        summary:
          'The branches section lists local and remote branches as a tree; the tags section lists tagged versions.',
        steps: [
          'Double-click or use the menu to check out a branch.',
          'Create, rename, merge, rebase onto or delete branches from the context menu.',
          'Create tags on commits and push them to the remote.',
        ],
        commands: [
          { command: 'git switch <branch>', description: 'Check out a branch' },
          { command: 'git tag -a v1.0 -m "Release"', description: 'Create an annotated tag' },
        ],
      },
      {
        id: 'app-history-tools',
        title: 'History, file history, Blame, and Restore',
        summary:
          'Follow a file through its commits, see who changed each line, and restore files or lines from an older commit.',
        steps: [
          'Open the file history from a file in the explorer or a commit.',
          'Use Blame to see the commit behind each line.',
          'Restore a file or selected lines from a commit in the compare dialog.',
        ],
        commands: [
          { command: 'git log --follow -- <file>', description: 'History of one file' },
          { command: 'git blame <file>', description: 'Who changed each line' },
          {
            command: 'git restore --source <commit> -- <file>',
            description: 'Restore a file from a commit',
          },
        ],
      },
      {
        id: 'app-git-notes',
        title: 'Add context to commits with Git Notes',
        summary:
          'Notes attach extra text to a commit without changing its hash; Quarn shows and edits them in the history.',
        steps: [
          'Open a commit’s note from the history panel.',
          'Write or change the note and save it.',
          'Sync notes with the remote to share them.',
        ],
        commands: [
          { command: 'git notes add -m "Text" <commit>', description: 'Add a note' },
          { command: 'git notes show <commit>', description: 'Show a note' },
        ],
      },
      {
        id: 'app-search',
        title: 'Find code origins with Global Search',
        summary:
          'Global search finds text in the current files and in the history; long searches can be cancelled.',
        steps: [
          'Open “Global code search” from the command palette.',
          'Type a term; results show file, line and the matching text.',
          'Open a result to see the file or the commit it comes from.',
        ],
        commands: [
          { command: 'git grep -n "text"', description: 'Search the tracked files' },
          {
            command: 'git log -S "text"',
            description: 'Find commits that added or removed a text',
          },
        ],
      },
      {
        id: 'app-operations',
        title: 'Finish active Git operations safely',
        summary:
          'While a merge, rebase or cherry-pick is in progress, a banner shows it with buttons to continue or abort.',
        steps: [
          'Resolve the conflicted files in the conflict resolver.',
          'Stage the resolved files.',
          'Choose Continue, or Abort to return to the state before the operation.',
        ],
        commands: [
          { command: 'git merge --abort', description: 'Stop a merge' },
          { command: 'git rebase --continue', description: 'Continue a rebase after resolving' },
          { command: 'git cherry-pick --abort', description: 'Stop a cherry-pick' },
        ],
      },
      {
        id: 'app-credentials-settings',
        title: 'Credentials, AI, and settings',
        summary:
          'Settings hold the appearance, language, behaviour, external tools, hosting accounts and AI provider.',
        steps: [
          'Quarn asks for credentials when a remote refuses access and can store them in the keyring.',
          'Choose an AI provider and model under AI Settings to get commit messages and reviews.',
          'Pick your editor, diff and merge tools under external tools.',
        ],
        note: 'Passwords, tokens and API keys are kept in the desktop keyring only.',
      },
      {
        id: 'app-line-staging',
        title: 'Stage changes line by line',
        summary: 'Stage only some lines of a file when it holds more than one change.',
        steps: [
          'Right-click a changed file and choose to edit lines.',
          'Select the lines or hunks that belong to the next commit.',
          'Stage the selection; the rest stays unstaged.',
        ],
        commands: [{ command: 'git add -p <file>', description: 'Stage hunks interactively' }],
      },
      {
        id: 'app-line-discard',
        title: 'Discard hunks or individual lines',
        summary: 'Throw away part of a change while keeping the rest.',
        steps: [
          'Open the line dialog of a changed file.',
          'Select the lines or hunk you want to remove.',
          'Choose discard and confirm.',
        ],
        commands: [
          { command: 'git restore -p <file>', description: 'Discard hunks interactively' },
        ],
        note: 'Caution: discarded lines that were never committed cannot be recovered.',
      },
      {
        id: 'app-package-updates',
        title: 'Install and update Quarn from its sources',
        summary:
          'Quarn is built from its source code and has no built-in update service: you update it by building a newer version.',
        steps: [
          'Get the sources with git clone, or update an existing checkout with git pull.',
          'Run scripts/setup once to install the packages the build needs.',
          'Build with make build; the program is build/quarn.',
          'Start it with make run, or make run REPO=path to open a repository.',
        ],
        commands: [
          { command: 'git pull', description: 'Update the source checkout' },
          { command: 'make build', description: 'Build Quarn' },
          { command: 'make run', description: 'Build and start Quarn' },
        ],
        note: 'Quarn never downloads or installs updates by itself.',
      },
    ],
  },
  {
    id: 'basics',
    label: 'Git basics',
    description: 'Everyday commands for status, changes, commits, and recovery.',
    sections: [
      {
        id: 'basics-inspect',
        title: 'Inspect a repository',
        summary: 'Find out the current branch, what changed and what happened recently.',
        commands: [
          { command: 'git status', description: 'Branch and changed files' },
          { command: 'git diff', description: 'Unstaged changes line by line' },
          { command: 'git log --oneline -20', description: 'The last twenty commits' },
        ],
      },
      {
        id: 'basics-commit',
        title: 'Save changes',
        summary: 'Stage what belongs together and record it as one commit.',
        steps: [
          'Review the changes with git diff.',
          'Stage the files or hunks.',
          'Commit with a message that says why.',
        ],
        commands: [
          { command: 'git add <file>', description: 'Stage a file' },
          { command: 'git commit -m "Message"', description: 'Create the commit' },
        ],
      },
      {
        id: 'basics-undo',
        title: 'Undo changes',
        summary: 'Different commands undo different things: working tree, index or commits.',
        commands: [
          { command: 'git restore <file>', description: 'Discard unstaged changes of a file' },
          { command: 'git restore --staged <file>', description: 'Unstage a file' },
          { command: 'git revert <commit>', description: 'Undo a commit with a new commit' },
        ],
        note: 'Do not use git reset --hard unless you are sure: it throws away uncommitted work.',
      },
      {
        id: 'basics-config',
        title: 'Identity and configuration',
        summary: 'Git records your name and e-mail address in every commit.',
        commands: [
          { command: 'git config --global user.name "Your Name"', description: 'Set your name' },
          {
            command: 'git config --global user.email you@example.com',
            description: 'Set your e-mail',
          },
          {
            command: 'git config --list --show-origin',
            description: 'Show every setting and its file',
          },
        ],
      },
      {
        id: 'basics-ignore',
        title: 'Use .gitignore correctly',
        summary:
          'A .gitignore file lists files Git should not track, such as build output and local settings.',
        steps: [
          'Add patterns such as build/ or *.log, one per line.',
          'Quarn can add a file, an extension or a folder from the changes panel’s menu.',
          'A file that is already tracked stays tracked until you stop tracking it.',
        ],
        commands: [
          {
            command: 'git rm --cached <file>',
            description: 'Stop tracking a file, keep it on disk',
          },
          { command: 'git check-ignore -v <file>', description: 'Show which rule ignores a file' },
        ],
      },
      {
        id: 'basics-show',
        title: 'Inspect commits and objects',
        summary: 'Look into single commits, files at a revision and the objects behind them.',
        commands: [
          { command: 'git show <commit>', description: 'A commit with its changes' },
          { command: 'git show <commit>:<file>', description: 'A file as it was in a commit' },
          { command: 'git cat-file -p <object>', description: 'The raw content of an object' },
        ],
      },
    ],
  },
  {
    id: 'branches',
    label: 'Branches & merges',
    description: 'Organize parallel work, integrate it, and clean up afterward.',
    sections: [
      {
        id: 'branches-manage',
        title: 'Manage branches',
        summary: 'Create, switch, rename and delete branches.',
        commands: [
          { command: 'git switch -c <name>', description: 'Create a branch and switch to it' },
          { command: 'git branch -m <old> <new>', description: 'Rename a branch' },
          { command: 'git branch -d <name>', description: 'Delete a merged branch' },
        ],
        note: 'Git refuses to delete a branch that is not fully merged; force deletion loses its commits from view.',
      },
      {
        id: 'branches-integrate',
        title: 'Merge or rebase?',
        summary:
          'A merge joins two histories with a merge commit; a rebase replays your commits on top of another branch.',
        steps: [
          'Merge shared branches: the history stays as it happened.',
          'Rebase your own, unpublished branch to keep a straight history.',
        ],
        commands: [
          { command: 'git merge <branch>', description: 'Merge a branch into the current one' },
          { command: 'git rebase <branch>', description: 'Replay the current branch onto another' },
        ],
        note: 'Rebase rewrites commits: never rebase commits that others already use.',
      },
      {
        id: 'branches-worktrees-concept',
        title: 'What a worktree is',
        summary:
          'A worktree is an extra working folder of the same repository, with its own checked-out branch.',
        steps: [
          'All worktrees share one object store and the same branches.',
          'A branch can be checked out in only one worktree at a time.',
        ],
        commands: [{ command: 'git worktree list', description: 'List all worktrees' }],
      },
      {
        id: 'branches-worktrees',
        title: 'Open multiple branches in parallel with worktrees',
        summary: 'Work on a hotfix while a feature build runs, without stashing or switching.',
        steps: [
          'Open Worktrees from the sidebar or the command palette.',
          'Create a worktree for a new or existing branch in a folder of your choice.',
          'Open it as its own tab; remove it when you are done.',
        ],
        commands: [
          {
            command: 'git worktree add ../hotfix hotfix',
            description: 'Add a worktree for a branch',
          },
          { command: 'git worktree remove ../hotfix', description: 'Remove a worktree' },
        ],
      },
      {
        id: 'branches-strategy',
        title: 'A simple branch strategy',
        summary: 'Keep main releasable and do every change on a short-lived branch.',
        steps: [
          'Branch off an up-to-date main.',
          'Keep the branch small and merge it soon.',
          'Delete the branch after merging.',
        ],
      },
      {
        id: 'branches-cherry-pick',
        title: 'Use Cherry-pick deliberately',
        summary: 'Cherry-pick copies a single commit onto the current branch.',
        steps: [
          'Use it for a fix that another branch needs now.',
          'Prefer merging when you need more than a few commits.',
        ],
        commands: [
          { command: 'git cherry-pick <commit>', description: 'Copy a commit onto this branch' },
          { command: 'git cherry-pick --abort', description: 'Stop after a conflict' },
        ],
      },
      {
        id: 'branches-interactive-rebase',
        title: 'Interactive Rebase',
        summary: 'Reorder, squash, reword or drop commits of your branch before you share it.',
        steps: [
          'Open Interactive Rebase from the command palette.',
          'Choose the base commit and an action for each commit.',
          'Start the rebase; resolve conflicts if it stops.',
        ],
        commands: [{ command: 'git rebase -i <base>', description: 'Edit the commits after base' }],
        note: 'Rebase only commits you have not pushed, or tell everyone before you force-push.',
      },
      {
        id: 'branches-tags',
        title: 'Mark releases with tags',
        summary: 'A tag gives a commit a fixed name, usually a version number.',
        commands: [
          {
            command: 'git tag -a v1.2.0 -m "Version 1.2.0"',
            description: 'Create an annotated tag',
          },
          { command: 'git push origin v1.2.0', description: 'Publish the tag' },
          { command: 'git tag -d v1.2.0', description: 'Delete a local tag' },
        ],
      },
    ],
  },
  {
    id: 'remote',
    label: 'Remote & sync',
    description: 'Exchange changes safely with GitHub, GitLab, or other remotes.',
    sections: [
      {
        id: 'remote-sync',
        title: 'Fetch, pull, and push',
        summary:
          'Fetch downloads remote commits, pull also integrates them, push publishes your commits.',
        commands: [
          {
            command: 'git fetch --prune',
            description: 'Download and drop deleted remote branches',
          },
          { command: 'git pull', description: 'Fetch and integrate' },
          { command: 'git push', description: 'Publish local commits' },
        ],
      },
      {
        id: 'remote-ahead',
        title: 'Understanding Ahead and Behind',
        summary:
          'Ahead counts your commits the upstream lacks; behind counts upstream commits you lack.',
        steps: [
          'Ahead only: push.',
          'Behind only: pull.',
          'Both: pull first (merge or rebase), then push.',
        ],
        commands: [
          { command: 'git status -sb', description: 'Show ahead and behind' },
          {
            command: 'git rev-list --left-right --count HEAD...@{u}',
            description: 'Count both sides',
          },
        ],
      },
      {
        id: 'remote-tracking',
        title: 'Tracking branches and upstream',
        summary:
          'A local branch can track a remote branch, its upstream; pull and push use it by default.',
        commands: [
          { command: 'git push -u origin <branch>', description: 'Push and set the upstream' },
          { command: 'git branch -u origin/<branch>', description: 'Set the upstream' },
          { command: 'git branch -vv', description: 'Show each branch’s upstream' },
        ],
      },
      {
        id: 'remote-safe-pull',
        title: 'Synchronize safely',
        summary: 'Pull with a clean working tree and choose how pulls integrate.',
        steps: [
          'Commit or stash before you pull.',
          'Choose the pull strategy under “Configure synchronization”.',
          'Fetch first when you want to see incoming commits before integrating.',
        ],
        commands: [
          { command: 'git pull --rebase', description: 'Replay your commits on the new upstream' },
          { command: 'git pull --ff-only', description: 'Only fast-forward, never merge' },
        ],
      },
      {
        id: 'remote-force',
        title: 'Understand Force Push',
        summary:
          'A force push replaces the remote branch with yours; commits only on the remote are lost there.',
        commands: [
          {
            command: 'git push --force-with-lease',
            description: 'Force only if nobody pushed meanwhile',
          },
        ],
        note: 'Caution: never force-push a shared branch without agreeing with your team first.',
      },
    ],
  },
  {
    id: 'lfs',
    label: 'Git LFS',
    description:
      'Track large binary files, synchronize objects, and migrate existing repositories safely.',
    sections: [
      {
        id: 'lfs-overview',
        title: 'What Git LFS does',
        summary:
          'Git LFS stores large files outside the repository and keeps small pointer files in the commits.',
        steps: [
          'Patterns in .gitattributes decide which files go to LFS.',
          'The files are downloaded when a branch is checked out.',
        ],
      },
      {
        id: 'lfs-setup',
        title: 'Set up Git LFS in Quarn',
        summary: 'Install LFS for the repository and choose which files it tracks.',
        steps: [
          'Open the large-file dialog of the repository.',
          'Install LFS and add patterns such as *.psd.',
          'Commit the changed .gitattributes file.',
        ],
        commands: [
          { command: 'git lfs install', description: 'Set up LFS for the user' },
          { command: 'git lfs track "*.psd"', description: 'Track a pattern' },
        ],
      },
      {
        id: 'lfs-sync',
        title: 'Synchronize LFS objects',
        summary: 'Download missing objects or clean up old ones.',
        commands: [
          { command: 'git lfs pull', description: 'Download the files of the checkout' },
          { command: 'git lfs fetch --all', description: 'Download objects of all refs' },
          { command: 'git lfs prune', description: 'Delete old local objects' },
        ],
      },
      {
        id: 'lfs-migrate',
        title: 'Migrate existing files',
        summary: 'Move files that are already in the history into LFS.',
        commands: [
          {
            command: 'git lfs migrate import --include="*.zip" --everything',
            description: 'Rewrite the history with LFS pointers',
          },
        ],
        note: 'Caution: migration rewrites every commit; everyone must clone again afterward.',
      },
    ],
  },
  {
    id: 'troubleshooting',
    label: 'Troubleshooting',
    description: 'Resolve conflicts, recover lost commits, and understand common errors.',
    sections: [
      {
        id: 'trouble-conflicts',
        title: 'Resolve merge conflicts',
        summary:
          'A conflict means both sides changed the same lines; you decide what the result is.',
        steps: [
          'Open the conflict resolver from the banner.',
          'Choose ours, theirs or both for each conflict, or edit the result.',
          'Mark the file resolved and continue the operation.',
        ],
        commands: [
          { command: 'git diff --name-only --diff-filter=U', description: 'List conflicted files' },
          { command: 'git merge --abort', description: 'Give up and return' },
        ],
      },
      {
        id: 'trouble-reflog',
        title: 'Recover lost commits',
        summary:
          'The reflog remembers every position of HEAD and of branches, even after a reset or a deleted branch.',
        steps: [
          'Open the reflog from the command palette.',
          'Find the entry from before the mistake.',
          'Create a branch at that commit or restore it.',
        ],
        commands: [
          { command: 'git reflog', description: 'Where HEAD has been' },
          { command: 'git branch rescue <commit>', description: 'Keep a lost commit on a branch' },
        ],
        note: 'Reflog entries expire after some time (90 days by default).',
      },
      {
        id: 'trouble-undo-map',
        title: 'Distinguish Restore, Reset, and Revert',
        summary:
          'Restore changes files, reset moves a branch, revert adds a commit that undoes another.',
        commands: [
          { command: 'git restore <file>', description: 'Files in the working tree or index' },
          { command: 'git reset <commit>', description: 'Move the current branch' },
          { command: 'git revert <commit>', description: 'Undo a published commit safely' },
        ],
      },
      {
        id: 'trouble-errors',
        title: 'Common error messages',
        summary: 'What frequent messages mean and what to do.',
        steps: [
          '“rejected (non-fast-forward)”: the remote has new commits; pull first.',
          '“Your local changes would be overwritten”: commit or stash first.',
          '“not fully merged”: the branch has commits no other branch holds.',
          '“Authentication failed”: check your token or password.',
        ],
      },
      {
        id: 'trouble-diagnose',
        title: 'Diagnose without causing more damage',
        summary: 'Look before you change anything when something went wrong.',
        steps: [
          'Read the status and the last log entries.',
          'Copy the repository folder before risky repairs.',
          'Prefer commands that add history over those that remove it.',
        ],
        commands: [
          { command: 'git status', description: 'The current state' },
          { command: 'git fsck', description: 'Check the object database' },
        ],
        note: 'Do not delete the .git folder: it holds the whole history.',
      },
    ],
  },
  {
    id: 'shortcuts',
    label: 'Keyboard shortcuts',
    description: 'Use Quarn quickly without reaching for the mouse.',
    sections: [
      {
        id: 'shortcuts-main',
        title: 'Global controls',
        summary: 'Shortcuts that work everywhere in Quarn.',
        commands: [
          { command: 'Ctrl + /', description: 'Open this help center' },
          {
            command: 'Ctrl + 1 … 4',
            description:
              'Switch between Dashboard, Repositories, Pull Requests and Issues & Boards',
          },
          {
            command: 'Ctrl + `',
            description: 'Show or hide the terminal inside the repository view',
          },
          {
            command: 'Ctrl + A',
            description: 'Select every file in the focused status list (Unstaged or Staged)',
          },
          {
            command: 'Escape',
            description:
              'Close the current overlay or dialog – in the status list, clear the current selection',
          },
          { command: 'Tab / Shift + Tab', description: 'Move between controls' },
          { command: 'Enter / Space', description: 'Activate the focused control' },
        ],
        note: 'On macOS, you can generally use Command instead of Ctrl.',
      },
    ],
  },
  {
    id: 'workflows',
    label: 'Practical workflows',
    description: 'Reliable recipes for common tasks from feature work to hotfixes.',
    sections: [
      {
        id: 'workflow-feature',
        title: 'Feature branch from start to finish',
        summary: 'From an up-to-date main to a merged pull request.',
        steps: [
          'Pull main and create a feature branch.',
          'Commit in small steps and push with an upstream.',
          'Open a pull request and address the review.',
          'Merge, then delete the branch locally and on the remote.',
        ],
        commands: [
          { command: 'git switch -c feature/name', description: 'Start the branch' },
          { command: 'git push -u origin feature/name', description: 'Publish it' },
        ],
      },
      {
        id: 'workflow-hotfix',
        title: 'Apply one isolated fix',
        summary: 'Fix a release without taking unfinished work along.',
        steps: [
          'Create a hotfix branch from the release tag or main.',
          'Commit the fix alone and merge it.',
          'Cherry-pick the fix into other branches that need it.',
        ],
        commands: [
          { command: 'git switch -c hotfix/name v1.2.0', description: 'Branch from the release' },
          { command: 'git cherry-pick <commit>', description: 'Bring the fix to another branch' },
        ],
      },
      {
        id: 'workflow-clean-commit',
        title: 'Split mixed changes into clean commits',
        summary: 'Turn one pile of edits into several commits that each do one thing.',
        steps: [
          'Stage the files or lines of the first change and commit.',
          'Repeat for the next change.',
          'Or let the AI propose a split of the staged changes.',
        ],
        commands: [{ command: 'git add -p', description: 'Choose hunks one by one' }],
      },
    ],
  },
  {
    id: 'reference',
    label: 'Reference & glossary',
    description: 'A compact command overview and the core Git terms in one place.',
    sections: [
      {
        id: 'reference-daily',
        title: 'Daily quick reference',
        summary: 'The commands you use every day.',
        commands: [
          { command: 'git status', description: 'What changed' },
          { command: 'git add -A', description: 'Stage everything' },
          { command: 'git commit -m "Message"', description: 'Commit' },
          { command: 'git pull', description: 'Get the remote’s commits' },
          { command: 'git push', description: 'Publish your commits' },
        ],
      },
      {
        id: 'reference-glossary',
        title: 'Git glossary',
        summary: 'The core terms in one sentence each.',
        steps: [
          'Commit: a snapshot of the project with author, message and parents.',
          'Branch: a movable name for a line of commits.',
          'HEAD: the commit or branch you are on.',
          'Index: the staging area for the next commit.',
          'Remote: another copy of the repository, usually on a server.',
          'Upstream: the remote branch a local branch follows.',
        ],
      },
      {
        id: 'reference-safety',
        title: 'Risk levels of Git commands',
        summary: 'Which commands only look, which change history, and which can lose work.',
        steps: [
          'Safe: status, log, diff, fetch, show.',
          'Changes history: commit --amend, rebase, reset --soft.',
          'Can lose work: reset --hard, clean -fd, push --force, restore on unstaged files.',
        ],
        note: 'Caution: commands that can lose work ask for confirmation in Quarn for a reason.',
      },
    ],
  },
];
