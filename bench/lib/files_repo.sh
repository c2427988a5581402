# Sourced by the benchmarks that share the repository of many files:
# ensure_files_repo PATH COUNT LABEL builds, once, one commit of COUNT files
# in 1,000 folders, with three files changed and three untracked.
ensure_files_repo() {
  local files_repo=$1 count=$2 label=$3
  if [ ! -f "$files_repo/.quarn-generator" ]; then
    echo "$label: generating $files_repo (once)"
    rm -rf "$files_repo"
    mkdir -p "$files_repo"
    git init -q -b main "$files_repo"
    perl -e '
      my $n = shift; binmode STDOUT;
      print "commit refs/heads/main\ncommitter Bench <bench\@quarn.invalid> 1600000000 +0000\ndata 5\nfiles\n";
      for my $i (0 .. $n - 1) {
        my $body = "file $i\n";
        printf "M 100644 inline d%03d/f%06d.txt\ndata %d\n%s\n", $i % 1000, $i, length($body), $body;
      }' "$count" | git -C "$files_repo" fast-import --quiet
    git -C "$files_repo" reset -q --hard main
    for i in 1 2 3; do echo changed >>"$files_repo/d00$i/f00000$i.txt"; echo new >"$files_repo/new$i.txt"; done
    echo done >"$files_repo/.quarn-generator"
    echo ".quarn-generator" >>"$files_repo/.git/info/exclude"
  fi
}

# ensure_refs_repo SOURCE PATH LABEL makes, once, a copy of the repository at
# SOURCE (made by ensure_files_repo) with the references of a project that
# has lived a while: `develop` 500 commits ahead of `main`, 500 tags on it
# (every tenth one annotated) and 199 more branches in folders pointing into
# it. The checked-out `main`, its changes and untracked files stay those of
# SOURCE, so the copy differs only in what the branch, tag and history lists
# hold.
ensure_refs_repo() {
  local source=$1 target=$2 label=$3
  if [ ! -f "$target/.quarn-generator" ]; then
    echo "$label: generating $target (once)"
    rm -rf "$target"
    cp -a "$source" "$target"
    rm "$target/.quarn-generator"
    perl -e '
      my $commits = 500; binmode STDOUT;
      for my $i (1 .. $commits) {
        my $body = "entry $i\n";
        print "commit refs/heads/develop\nmark :$i\n";
        print "committer Bench <bench\@quarn.invalid> ", 1600000000 + $i * 3600, " +0000\n";
        my $message = "Changelog entry $i";
        printf "data %d\n%s\n", length($message), $message;
        print "from refs/heads/main^0\n" if $i == 1;
        printf "M 100644 inline changelog/entry-%03d.txt\ndata %d\n%s\n", $i, length($body), $body;
      }
      for my $i (1 .. $commits) {
        my $name = sprintf "v%d.%d.%d", 1 + int(($i - 1) / 100), int((($i - 1) % 100) / 10), ($i - 1) % 10;
        if ($i % 10 == 0) {
          my $message = "Release $name";
          print "tag $name\nfrom :$i\ntagger Bench <bench\@quarn.invalid> ", 1600000000 + $i * 3600, " +0000\n";
          printf "data %d\n%s\n", length($message), $message;
        } else {
          print "reset refs/tags/$name\nfrom :$i\n\n";
        }
      }
      my @areas = qw(feature fix release chore docs);
      for my $i (1 .. 199) {
        printf "reset refs/heads/%s/topic-%03d\nfrom :%d\n\n", $areas[$i % @areas], $i, 1 + ($i * 5) % $commits;
      }' | git -C "$target" fast-import --quiet
    git -C "$target" status --porcelain >/dev/null
    echo done >"$target/.quarn-generator"
  fi
}
