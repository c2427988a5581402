# Sourced by the benchmarks that share the status benchmark's repository:
# ensure_status_repo PATH FILES builds a working tree of FILES committed
# files with `git fast-import` once and keeps it.
ensure_status_repo() {
  local repo=$1 files=$2
  local stamp
  stamp=$(dirname "$repo")/built-$files
  [ -f "$stamp" ] && return 0
  rm -rf "$repo" "$(dirname "$repo")"/built-*
  git init -q -b main "$repo"
  awk -v files="$files" 'BEGIN {
    print "commit refs/heads/main"
    print "committer Bench <bench@example.invalid> 1700000000 +0000"
    print "data 6"; print "bench"
    for (i = 0; i < files; i++) {
      content = sprintf("line one of file %d\nline two\n", i)
      printf "M 100644 inline dir%04d/file%06d.txt\ndata %d\n%s\n", int(i / 100), i, length(content), content
    }
  }' | git -C "$repo" fast-import --quiet
  git -C "$repo" reset -q --hard main
  touch "$stamp"
}
