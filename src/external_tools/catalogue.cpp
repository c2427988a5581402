/*
 * Finds which programs of a catalogue are present and reports the path to start each one.
 * detect_external_tools first scans the search roots into maps from lower-case file name to path,
 * one map for each root, then resolves the entries in catalogue order through fixed paths, the
 * search path and those maps. The built-in catalogue fills in program names alone, so the search
 * path decides for its entries; the other two routes serve definitions that have those lists
 * filled.
 */
#include "external_tools/catalogue.h"

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "core/concurrency.h"
#include "core/text.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// The root itself uses one step, so files are found in it and in seven levels of folders below.
// The limit also ends loops made by symbolic links, which is_folder follows.
constexpr int scan_depth = 8;

using Kinds = std::vector<std::string_view>;
// These vectors are filled at program start, so external_tool_catalogue must not be called from a
// static initialiser in another source file: they could still be empty.
const Kinds editor{"editor"};
const Kinds editor_diff{"editor", "diff"};
const Kinds editor_diff_merge{"editor", "diff", "merge"};
const Kinds diff_merge{"diff", "merge"};
const Kinds diff_only{"diff"};
const Kinds terminal{"terminal"};
const Kinds file_manager{"fileManager"};

// The empty lists leave the tool without candidate paths or a folder scan, and with no launch
// program the path found is the path reported.
ExternalToolDefinition entry(std::string_view id, std::string_view label,
                             std::vector<std::string_view> programs, const Kinds& kinds) {
  return ExternalToolDefinition{id, label, std::move(programs), {}, {}, {}, kinds, std::nullopt};
}

// Following symbolic links; permission bits do not matter.
bool is_regular_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool is_folder(const fs::path& path) {
  std::error_code error;
  // The error_code overload returns false on failure instead of throwing, so a path that cannot be
  // examined counts as no folder.
  return fs::is_directory(path, error);
}

std::optional<std::string> environment_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

void replace_all(std::string& text, std::string_view token, std::string_view value) {
  // The search resumes after the inserted value, so a value containing the token is not expanded
  // again. The token must not be empty, or the loop might never advance.
  for (std::size_t at = text.find(token); at != std::string::npos;
       at = text.find(token, at + value.size()))
    text.replace(at, token.size(), value);
}

// %VARIABLE% (written all upper or all lower case) and a leading "~/";
// nothing when a variable is unset or a "%" is left over.
std::optional<std::string> expand_path_variables(std::string_view written) {
  std::string text(written);
  constexpr std::array<std::string_view, 5> names{"LOCALAPPDATA", "PROGRAMFILES",
                                                  "PROGRAMFILES(X86)", "WINDIR", "HOME"};
  for (std::string_view name : names) {
    std::string token = "%" + std::string(name) + "%";
    // Built anew for each name because earlier replacements change text. It only shows that the
    // token occurs in some letter case: a mixed "%Home%" is found here but replaced by neither
    // call below, so the leftover "%" makes the function return nothing.
    std::string upper = text;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (upper.find(token) == std::string::npos) continue;
    auto value = environment_text(std::string(name).c_str());
    if (!value) return std::nullopt;
    replace_all(text, token, *value);
    replace_all(text, ascii_lower(token), *value);
  }
  if (text.starts_with("~/")) {
    const char* home = std::getenv("HOME");
    if (home == nullptr) return std::nullopt;
    // "~/bin/x" with HOME set to "/home/me" becomes "/home/me/bin/x".
    text = std::string(home) + "/" + text.substr(2);
  }
  if (text.find('%') != std::string::npos) return std::nullopt;
  return text;
}

using NameMap = std::map<std::string, fs::path>;

void scan_folder(const fs::path& folder, int budget, NameMap& names) {
  if (budget == 0 || !is_folder(folder)) return;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return;
  for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return;
    const fs::path& path = it->path();
    if (is_folder(path)) {
      scan_folder(path, budget - 1, names);
      continue;
    }
    std::string name = path.filename().string();
    if (!is_valid_utf8(name)) continue;
    // Lower-case keys let lookups ignore ASCII case. Comparing the paths makes the winner
    // independent of the order in which the folder is listed.
    auto [stored, added] = names.try_emplace(ascii_lower(name), path);
    // Of same-named files the one that sorts last wins (the newest version folder).
    if (!added && stored->second < path) stored->second = path;
  }
}

// The first hit wins: a fixed path, then a program on the search path, then a scanned file. Within
// the scan an earlier root beats a later one, whatever the order of names.
std::optional<std::string> resolve_entry(const ExternalToolDefinition& tool,
                                         const std::map<std::string_view, NameMap>& index,
                                         const std::optional<std::string>& search_path) {
  std::optional<std::string> hit;
  for (std::string_view candidate : tool.candidate_paths) {
    auto expanded = expand_path_variables(candidate);
    if (expanded && is_regular_file(*expanded)) {
      hit = *expanded;
      break;
    }
  }
  for (std::size_t i = 0; !hit && i < tool.programs.size(); ++i)
    hit = find_on_path(tool.programs[i], search_path);
  for (std::size_t i = 0; !hit && i < tool.search_roots.size(); ++i) {
    auto names = index.find(tool.search_roots[i]);
    // A root that could not be expanded or is no folder has no map.
    if (names == index.end()) continue;
    for (std::string_view wanted : tool.search_names) {
      auto found = names->second.find(ascii_lower(wanted));
      if (found == names->second.end()) continue;
      hit = found->second.string();
      break;
    }
  }
  // With a launch program set, the hit only proves that the tool is present. The launch program's
  // own path is returned, or its bare name when find_on_path does not find it.
  if (!hit || !tool.launch_program) return hit;
  auto launch = find_on_path(*tool.launch_program, search_path);
  return launch ? *launch : std::string(*tool.launch_program);
}

}  // namespace

// Order matters twice: tools are reported in this order, and within an entry the first program
// found wins, so gnome-text-editor is preferred to gedit.
std::vector<ExternalToolDefinition> external_tool_catalogue() {
  return {
      entry("vscode", "Visual Studio Code", {"code"}, editor_diff_merge),
      entry("vscode-insiders", "Visual Studio Code Insiders", {"code-insiders"}, editor_diff_merge),
      entry("cursor", "Cursor", {"cursor"}, editor_diff_merge),
      entry("windsurf", "Windsurf", {"windsurf"}, editor_diff_merge),
      entry("vscodium", "VSCodium", {"codium"}, editor_diff_merge),
      entry("zed", "Zed", {"zed"}, editor_diff),
      entry("sublime-text", "Sublime Text", {"subl"}, editor),
      entry("lapce", "Lapce", {"lapce"}, editor),
      entry("kate", "Kate", {"kate"}, editor),
      entry("gedit", "GNOME Text Editor", {"gnome-text-editor", "gedit"}, editor),
      entry("geany", "Geany", {"geany"}, editor),
      entry("neovim", "Neovim", {"nvim"}, editor),
      entry("vim", "Vim", {"gvim", "vim"}, editor),
      entry("emacs", "Emacs", {"emacsclient", "emacs"}, editor),
      entry("helix", "Helix", {"hx"}, editor),
      entry("intellij-idea", "IntelliJ IDEA", {"idea", "idea.sh"}, editor_diff_merge),
      entry("webstorm", "WebStorm", {"webstorm", "webstorm.sh"}, editor_diff_merge),
      entry("pycharm", "PyCharm", {"pycharm", "pycharm.sh"}, editor_diff_merge),
      entry("phpstorm", "PhpStorm", {"phpstorm", "phpstorm.sh"}, editor_diff_merge),
      entry("rider", "JetBrains Rider", {"rider", "rider.sh"}, editor_diff_merge),
      entry("clion", "CLion", {"clion", "clion.sh"}, editor_diff_merge),
      entry("rustrover", "RustRover", {"rustrover", "rustrover.sh"}, editor_diff_merge),
      entry("goland", "GoLand", {"goland", "goland.sh"}, editor_diff_merge),
      entry("beyond-compare", "Beyond Compare", {"bcompare"}, diff_merge),
      entry("meld", "Meld", {"meld"}, diff_merge),
      entry("kdiff3", "KDiff3", {"kdiff3"}, diff_merge),
      entry("p4merge", "P4Merge", {"p4merge"}, diff_merge),
      entry("kompare", "Kompare", {"kompare"}, diff_only),
      entry("x-terminal", "System terminal", {"x-terminal-emulator"}, terminal),
      entry("gnome-terminal", "GNOME Terminal", {"gnome-terminal"}, terminal),
      entry("konsole", "Konsole", {"konsole"}, terminal),
      entry("kitty-terminal", "kitty", {"kitty"}, terminal),
      entry("wezterm", "WezTerm", {"wezterm"}, terminal),
      entry("alacritty", "Alacritty", {"alacritty"}, terminal),
      entry("xfce-terminal", "Xfce Terminal", {"xfce4-terminal"}, terminal),
      entry("tilix", "Tilix", {"tilix"}, terminal),
      entry("system-file-manager", "System file manager", {"xdg-open"}, file_manager),
      entry("nautilus", "GNOME Files", {"nautilus"}, file_manager),
      entry("dolphin", "Dolphin", {"dolphin"}, file_manager),
      entry("thunar", "Thunar", {"thunar"}, file_manager),
      entry("nemo", "Nemo", {"nemo"}, file_manager),
      entry("pcmanfm", "PCManFM", {"pcmanfm", "pcmanfm-qt"}, file_manager),
      entry("double-commander", "Double Commander", {"doublecmd"}, file_manager),
  };
}

std::optional<std::string> find_on_path(std::string_view program,
                                        const std::optional<std::string>& search_path) {
  // A bare "code" has one component, "bin/code" has two. A program with a folder part is first
  // tried as it stands; if that is no file, the search goes on.
  if (std::distance(fs::path(program).begin(), fs::path(program).end()) > 1 &&
      is_regular_file(std::string(program)))
    return std::string(program);
  if (!search_path) return std::nullopt;
  std::size_t start = 0;
  while (true) {
    std::size_t end = search_path->find(':', start);
    // "/usr/bin:/bin" gives "/usr/bin" with end at 8, then "/bin" from 9, where end is npos and
    // the substring runs to the end.
    std::string folder = search_path->substr(start, end == std::string::npos ? end : end - start);
    std::string joined = (fs::path(folder) / program).string();
    if (is_regular_file(joined)) return joined;
    if (end == std::string::npos) return std::nullopt;
    start = end + 1;
  }
}

std::vector<DetectedExternalTool> detect_external_tools(
    const std::vector<ExternalToolDefinition>& catalogue,
    const std::optional<std::string>& search_path) {
  // The keys are views of the root strings, which must outlive this map.
  std::map<std::string_view, NameMap> index;
  for (const ExternalToolDefinition& tool : catalogue) {
    for (std::string_view root : tool.search_roots) {
      if (index.contains(root)) continue;
      auto expanded = expand_path_variables(root);
      if (!expanded || !is_folder(*expanded)) continue;
      // index[root] adds the map before the scan starts, so even a root without files is not
      // scanned twice.
      scan_folder(*expanded, scan_depth, index[root]);
    }
  }
  std::vector<DetectedExternalTool> found;
  std::set<std::string_view> reported;
  for (const ExternalToolDefinition& tool : catalogue) {
    auto program = resolve_entry(tool, index, search_path);
    // An id is marked only once a program is found, so a later entry with the same id can stand in
    // for one that did not resolve.
    if (!program || reported.contains(tool.id)) continue;
    reported.insert(tool.id);
    found.push_back(DetectedExternalTool{std::string(tool.id),
                                         std::string(tool.label),
                                         to_valid_utf8(*program),
                                         {tool.kinds.begin(), tool.kinds.end()}});
  }
  return found;
}

CommandResult detect_external_tools_command(CommandContext&) {
  return run_blocking_work("External tool detection failed", [&]() -> CommandResult {
    // An unset PATH is passed on as absent. The built-in program names have no folder part, so
    // nothing is found then.
    const char* search_path = std::getenv("PATH");
    auto tools =
        detect_external_tools(external_tool_catalogue(),
                              search_path ? std::optional<std::string>(search_path) : std::nullopt);
    return Json(tools);
  });
}

}  // namespace quarn
