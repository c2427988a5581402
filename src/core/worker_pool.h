// An elastic pool of worker threads for command tasks. Task commands block on
// git, the keyring or the network, so a busy pool grows rather than queueing
// a call behind a long clone; idle workers retire after a while.
//
// Every worker is joined, a retired one by the next submit and all of them
// by the destructor: a thread still ending (its thread-local libcurl handle
// and TLS state being freed) while the process exits would race the
// libraries' own clean-up at exit.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace quarn {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t max_threads = 256);
  ~WorkerPool();  // waits for queued and running jobs, then joins every worker
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> job);
  // Blocks until no job is queued or running.
  void wait_idle();

 private:
  void worker_loop();
  // Joins the workers that have retired so far.
  void join_retired();

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  std::map<std::thread::id, std::thread> workers_;
  std::vector<std::thread> retired_;
  std::size_t max_threads_;
  std::size_t threads_ = 0;
  std::size_t idle_threads_ = 0;
  std::size_t running_ = 0;
  bool stopping_ = false;
};

}  // namespace quarn
