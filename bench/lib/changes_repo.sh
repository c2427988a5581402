# Sourced by the changes benchmark: ensure_changes_repo PATH COUNT LINES
# builds, once, a commit of COUNT small files and one file of LINES lines,
# then changes every small file and every other line of the big one.
ensure_changes_repo() {
  local repo=$1 count=$2 lines=$3
  if [ ! -f "$repo/.quarn-generator" ]; then
    echo "changes: generating $repo (once)"
    rm -rf "$repo"
    mkdir -p "$repo"
    git init -q -b main "$repo"
    perl -e '
      my ($n, $lines) = @ARGV; binmode STDOUT;
      print "commit refs/heads/main\ncommitter Bench <bench\@quarn.invalid> 1600000000 +0000\ndata 5\nfiles\n";
      for my $i (0 .. $n - 1) {
        my $body = "file $i\n";
        printf "M 100644 inline d%03d/f%06d.txt\ndata %d\n%s\n", $i % 200, $i, length($body), $body;
      }
      my $big = join("", map { "line $_\n" } 1 .. $lines);
      printf "M 100644 inline big.txt\ndata %d\n%s\n", length($big), $big;' "$count" "$lines" |
      git -C "$repo" fast-import --quiet
    git -C "$repo" reset -q --hard main
    find "$repo" -path "$repo/.git" -prune -o -name 'f*.txt' -print0 | xargs -0 perl -i -pe 's/$/ changed/'
    perl -i -pe 's/$/ changed/ if $. % 2' "$repo/big.txt"
    echo done >"$repo/.quarn-generator"
    echo ".quarn-generator" >>"$repo/.git/info/exclude"
  fi
}
