// Time since this process was started by exec, from the kernel's start time
// (clock ticks since boot): the start-up figures in the shell's log and in
// the start-up benchmark's bare page. -1 when unknown.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace quarn {

inline long milliseconds_since_exec() {
  FILE* stat = std::fopen("/proc/self/stat", "r");
  if (stat == nullptr) return -1;
  char buffer[1024];
  std::size_t size = std::fread(buffer, 1, sizeof buffer - 1, stat);
  std::fclose(stat);
  buffer[size] = '\0';
  // Fields after the command name, which may hold blanks, end with ')'.
  const char* rest = std::strrchr(buffer, ')');
  if (rest == nullptr) return -1;
  unsigned long long start_ticks = 0;
  int field = 2;
  for (const char* at = rest + 1; *at != '\0' && field < 22; ++at) {
    if (*at == ' ') {
      ++field;
      if (field == 22) start_ticks = std::strtoull(at + 1, nullptr, 10);
    }
  }
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  long ticks_per_second = sysconf(_SC_CLK_TCK);
  long long started_ms = static_cast<long long>(start_ticks) * 1000 / ticks_per_second;
  long long now_ms = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  return static_cast<long>(now_ms - started_ms);
}

}  // namespace quarn
