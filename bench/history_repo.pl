#!/usr/bin/perl
# Writes a git fast-import stream of a synthetic history for the history
# benchmarks: 100,000 commits on main with side branches merged back every
# 40 commits (the merges carry the side's changes), 10,000 files in 100
# directories, a rename every 97 commits, tags every 1,000 commits, a few
# remote-tracking and local branches, notes on 200 commits, and
# blame/target.txt with 5,000 lines changed by 1,000 commits of main.
# Deterministic: the same stream on every run.
use strict;
use warnings;

my $commits     = shift // 100_000;
my $file_count  = 10_000;
my $blame_lines = 5_000;
# About 92% of the commits are plain commits on main.
my $blame_every = int($commits * 0.92 / 1_000) || 1;
my $main_changes = 0;
my $seed        = 12345;

sub next_random {
    $seed = ($seed * 1103515245 + 12345) % 2147483648;
    return $seed;
}

binmode STDOUT;
my $mark   = 0;
my $time   = 1_600_000_000;
my @names  = map { sprintf("dir%02d/file%05d.txt", $_ % 100, $_) } 0 .. $file_count - 1;
my @blame  = map { sprintf("line %05d rev 0000\n", $_) } 1 .. $blame_lines;
my $made   = 0;
my %commit_mark_of;    # commit number -> mark, for notes
my @authors = ("Ann Author <ann\@example.com>", "Bo Builder <bo\@example.com>",
               "Cy Coder <cy\@example.com>", "Dee Dev <dee\@example.com>");

sub data {
    my ($text) = @_;
    return "data " . length($text) . "\n" . $text . "\n";
}

sub commit_header {
    my ($ref, $message) = @_;
    $mark++;
    $time += 60;
    my $author = $authors[$made % @authors];
    my $out = "commit $ref\nmark :$mark\n";
    $out .= "author $author $time +0000\ncommitter $author $time +0000\n";
    $out .= data($message);
    return $out;
}

sub change_files {
    my ($number, $on_side) = @_;
    my $out = "";
    for (1 .. 1 + next_random() % 3) {
        my $index = next_random() % $file_count;
        $out .= "M 100644 inline $names[$index]\n" . data("content of $index at $number\n");
    }
    return $out if $on_side;
    if ($number % 97 == 0) {
        my $index = next_random() % $file_count;
        my $new   = $names[$index];
        $new =~ s/\.txt$/-r$number.txt/;
        $out .= "R $names[$index] $new\n";
        $names[$index] = $new;
    }
    if (++$main_changes % $blame_every == 0) {
        for (1 .. 5) {
            my $line = next_random() % $blame_lines;
            $blame[$line] = sprintf("line %05d rev %04d\n", $line + 1, $main_changes / $blame_every);
        }
        $out .= "M 100644 inline blame/target.txt\n" . data(join("", @blame));
    }
    return $out;
}

# Root commit with every file.
print commit_header("refs/heads/main", "Initial import\n");
for my $index (0 .. $file_count - 1) {
    print "M 100644 inline $names[$index]\n", data("content of $index\n");
}
print "M 100644 inline blame/target.txt\n", data(join("", @blame));
print "\n";
$made = 1;
my $main_mark = $mark;

while ($made < $commits) {
    if ($made % 40 == 0 && $commits - $made > 4) {
        # A side branch of three commits, merged back into main.
        my $base = $main_mark;
        my $side_mark = $base;
        my $side_changes = "";
        for my $step (1 .. 3) {
            my $changes = change_files($made, 1);
            $side_changes .= $changes;
            print commit_header("refs/heads/side", "Side work $made.$step\n");
            print "from :$side_mark\n", $changes;
            print "\n";
            $side_mark = $mark;
            $commit_mark_of{$made} = $mark;
            $made++;
        }
        print commit_header("refs/heads/main", "Merge side work into main at $made\n");
        print "from :$main_mark\nmerge :$side_mark\n", $side_changes;
        print "\n";
        $main_mark = $mark;
        $commit_mark_of{$made} = $mark;
        $made++;
        next;
    }
    print commit_header("refs/heads/main", "Change number $made\n\nBody line for $made.\n");
    print "from :$main_mark\n", change_files($made, 0);
    print "\n";
    $main_mark = $mark;
    $commit_mark_of{$made} = $mark;
    if ($made % 1000 == 10) {
        print "tag v$made\nfrom :$mark\ntagger $authors[0] $time +0000\n", data("Release $made\n");
    }
    if ($made == $commits - 10) {
        print "reset refs/remotes/origin/main\nfrom :$mark\n\n";
    }
    if ($made == $commits - 500) {
        print "reset refs/heads/topic\nfrom :$mark\n\n";
    }
    $made++;
}

# Notes on 200 commits of the newest pages.
$mark++;
$time += 60;
print "commit refs/notes/commits\nmark :$mark\n";
print "committer $authors[0] $time +0000\n", data("Notes\n");
my $noted = 0;
for (my $number = $commits - 1; $number > 0 && $noted < 200; $number -= 7) {
    next unless exists $commit_mark_of{$number};
    print "N inline :$commit_mark_of{$number}\n", data("Note for $number\n");
    $noted++;
}
