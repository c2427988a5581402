/*
 * Writes a shell script that takes the place of a real program and can record how it was called.
 * The script's prelude saves arguments, folder, process id and any argument files into a record
 * folder, which the reading methods turn back into a ToolRun. The file "args" is the signal
 * between the two processes: it appears last, so its presence means the record is complete.
 */
#include "support/stand_in_program.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace quarn::test {

namespace {

// Where the recording runs record to; the script's own code follows.
std::string recording_prelude(const std::string& record) {
  // Arguments end in NUL so that empty ones and those with line feeds survive. Argument files are
  // copied with their modes at once, since the caller may delete them after the run. The final
  // rename publishes the record.
  return "rec='" + record + "'\n" + R"SCRIPT(: > "$rec/args.tmp"
for a in "$@"; do printf '%s\0' "$a" >> "$rec/args.tmp"; done
pwd > "$rec/cwd"
printf '%s' $$ > "$rec/pid"
i=0
for a in "$@"; do
  i=$((i+1))
  if [ -f "$a" ]; then
    printf '%s' "$a" > "$rec/arg$i"
    cp "$a" "$rec/file$i"
    stat -c %a "$a" > "$rec/mode$i"
    stat -c %a "$(dirname "$a")" > "$rec/folder$i"
  fi
done
mv "$rec/args.tmp" "$rec/args"
)SCRIPT";
}

}  // namespace

StandInProgram::StandInProgram(const std::string& name, const std::string& script,
                               StandInOptions options)
    : name_(name) {
  std::string text = "#!/bin/sh\n";
  if (options.record) text += recording_prelude(record_.path());
  write_file(dir_.path(), name, text + script + "\n");
  ::chmod(program().c_str(), options.mode);
  if (options.first_on_path) path_.set("PATH", path_with_it_first());
}

// With PATH unset, a plain system path follows, so the script still finds its tools.
std::string StandInProgram::path_with_it_first() const {
  const char* path = std::getenv("PATH");
  return dir_.path() + ":" + (path ? path : "/usr/bin:/bin");
}

std::optional<ToolRun> StandInProgram::recorded_run() {
  if (!path_exists(record_.join("args"))) return std::nullopt;
  ToolRun run;
  std::string args = read_file(record_.join("args"));
  std::size_t start = 0;
  // Each NUL closes one argument: "-a\0\0b\0" gives "-a", "" and "b".
  for (std::size_t end; (end = args.find('\0', start)) != std::string::npos; start = end + 1)
    run.args.push_back(args.substr(start, end - start));
  run.cwd = read_file(record_.join("cwd"));
  if (!run.cwd.empty() && run.cwd.back() == '\n') run.cwd.pop_back();
  run.pid = std::stoi(read_file(record_.join("pid")));
  auto line = [](std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  };
  // The shell counts arguments from 1, and only those naming a regular file left an "arg" entry.
  for (std::size_t i = 1; i <= run.args.size(); ++i) {
    std::string n = std::to_string(i);
    if (!path_exists(record_.join("arg" + n))) continue;
    run.files.push_back({read_file(record_.join("arg" + n)), read_file(record_.join("file" + n)),
                         line(read_file(record_.join("mode" + n))),
                         line(read_file(record_.join("folder" + n)))});
  }
  return run;
}

std::vector<std::string> StandInProgram::inherited_descriptors(int pid) const {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (std::stoi(entry.path().filename().string()) <= 2) continue;
    std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    // The shell holds its own script open while running it, so that descriptor is not counted as
    // inherited.
    if (target != program()) found.push_back(entry.path().filename().string() + ":" + target);
  }
  return found;
}

// Polls every 10 ms; a limit of zero or less returns nullopt without looking.
std::optional<ToolRun> StandInProgram::wait_for_run(std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto run = recorded_run()) return run;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

}  // namespace quarn::test
