# Sourced by the benchmarks that blame a long file: ensure_blame_repo PATH
# LINES builds, once, forty commits by four authors of one file of LINES
# lines, where each run of seven lines was last changed by one commit.
ensure_blame_repo() {
  local blame_repo=$1 lines=$2
  if [ ! -f "$blame_repo/.quarn-generator" ]; then
    echo "blame: generating $blame_repo (once)"
    rm -rf "$blame_repo"
    mkdir -p "$blame_repo"
    git init -q -b main "$blame_repo"
    perl -e '
      my ($n, $commits) = (shift, 40); binmode STDOUT;
      my @authors = ("Ada <ada\@example.test>", "Grace <grace\@example.test>",
        "Linus <linus\@example.test>", "Margaret <margaret\@example.test>");
      for my $k (0 .. $commits - 1) {
        my $body = "";
        for my $i (0 .. $n - 1) {
          my $last = int($i / 7) % $commits;
          my $rev = $last <= $k ? $last : 0;
          $body .= "    const value$i = compute($i, \"text " . ($i % 31) . " rev $rev\");\n";
        }
        my $message = "change $k";
        my $when = 1700000000 + $k * 3600;
        print "commit refs/heads/main\n";
        print "author $authors[$k % 4] $when +0000\n";
        print "committer $authors[$k % 4] $when +0000\n";
        printf "data %d\n%s\n", length($message), $message;
        printf "M 100644 inline src/long.ts\ndata %d\n%s\n", length($body), $body;
      }' "$lines" | git -C "$blame_repo" fast-import --quiet
    git -C "$blame_repo" reset -q --hard main
    echo done >"$blame_repo/.quarn-generator"
    echo ".quarn-generator" >>"$blame_repo/.git/info/exclude"
  fi
}
