# Sourced by the benchmark scripts once they stand in the checkout: git that
# no user or system configuration reaches, the built quarn-invoke, private
# data folders and the ratio of two hyperfine results.
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null

# bench_invoke LABEL: sets $invoke, or stops when it isn't built.
bench_invoke() {
  invoke=$PWD/build/quarn-invoke
  [ -x "$invoke" ] || { echo "$1 bench: build/quarn-invoke is missing (make build)"; exit 1; }
}

# bench_data NAME: $data and $repo under build/bench-data/NAME, with a
# HOME of their own.
bench_data() {
  data=$PWD/build/bench-data/$1
  repo=$data/repo
  export HOME=$data/home
  mkdir -p "$HOME"
}

# median_ratio FILE: the first command's median in a hyperfine JSON export
# over the slowest median of the others (one slow run on a busy machine
# moves a mean, not a median).
median_ratio() {
  perl -MJSON::PP -e '
    local $/; my $r = decode_json(<STDIN>)->{results};
    my $slowest = 0;
    for my $i (1 .. $#$r) { $slowest = $r->[$i]{median} if $r->[$i]{median} > $slowest; }
    printf "%.3f\n", $r->[0]{median} / $slowest;' <"$1"
}
