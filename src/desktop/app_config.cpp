/*
 * Builds the application context on a thread with a larger stack and checks the form of a
 * usage-event key. The caller and run_build share one BuildJob, which the caller reads only after
 * the join.
 */
#include "desktop/app_config.h"

#include <pthread.h>

#include <cctype>
#include <cstring>
#include <exception>

#include "core/process.h"
#include "desktop/desktop_commands.h"

namespace quarn {
namespace {

constexpr std::size_t context_stack_size = 8 * 1024 * 1024;

// Lives on the caller's stack and borrows its arguments, which the join before returning makes
// valid. A context left empty marks a failed build.
struct BuildJob {
  const AssetTable* assets;
  const std::function<AppConfig()>* build;
  std::optional<AppContext> context;
};

// An exception must not leave a thread's start routine, as that would end the process; it becomes
// an empty context instead.
void* run_build(void* argument) {
  auto* job = static_cast<BuildJob*>(argument);
  try {
    job->context = AppContext{(*job->build)(), job->assets};
  } catch (...) {
    job->context.reset();
  }
  return nullptr;
}

}  // namespace

std::expected<AppContext, std::string> create_generated_context(
    const AssetTable& assets, const std::function<AppConfig()>& build) {
  BuildJob job{&assets, &build, std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, context_stack_size);
  pthread_t thread;
  // pthread_create returns its error number rather than setting errno, so that value goes into the
  // message.
  int error = ::pthread_create(&thread, &attributes, run_build, &job);
  pthread_attr_destroy(&attributes);
  if (error != 0)
    return std::unexpected("unable to create thread with 8MiB stack: " + os_error_text(error));
  ::pthread_join(thread, nullptr);
  if (!job.context)
    return std::unexpected("the generated Wobry `Context` panicked during creation");
  return std::move(*job.context);
}

// The 15 characters are a letter, "-", two capitals, "-" and ten digits. The first letter may be
// lower case, so x-AB-0123456789 passes and X-ab-0123456789 does not; an empty key gives false.
bool valid_usage_event_key(std::string_view key) {
  if (key.size() != 15) return false;
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto letter = [&](char c) { return upper(c) || (c >= 'a' && c <= 'z'); };
  if (!letter(key[0]) || key[1] != '-' || !upper(key[2]) || !upper(key[3]) || key[4] != '-')
    return false;
  for (std::size_t i = 5; i < 15; ++i)
    if (key[i] < '0' || key[i] > '9') return false;
  return true;
}

}  // namespace quarn
