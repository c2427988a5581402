// The program's own extension of the web process (web_process/): a library
// WebKit loads into every web process from a directory the shell names.
// WebKit loads each library in that directory, so the shell names it only
// when the directory and everything in it belong to the owner of the
// executable (or to root) and no one else may write to them.
#pragma once

#include <optional>
#include <string>

namespace quarn {

// The name of the message that asks the web process to collect its
// JavaScript heap and give the freed memory back. With the boolean `true` as
// its parameter it asks only for what the allocator has already freed.
inline constexpr char release_memory_message[] = "quarn-release-memory";

// What the shell hands the extension when WebKit loads it: the boolean
// `true` when the views draw without compositing, where the web process may
// give back the graphics driver's pages (driver_pages.h).

// Where the extension of the program at `executable` lives: beside it in a
// build tree (web-process/), or under ../lib/quarn/web-process once
// installed. Nothing when neither is there or neither passes the checks.
std::optional<std::string> web_process_extension_directory(const std::string& executable);

}  // namespace quarn
