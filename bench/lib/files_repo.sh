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
