/*
 * Runs submitted jobs on threads started on demand, with one mutex guarding the queue, the
 * counters and the thread lists. A submitted job either goes to an existing worker or starts a new
 * one. A worker that ends hands its own handle to retired_, from which join_retired takes it.
 */
#include "core/worker_pool.h"

#include <chrono>
#include <thread>

namespace quarn {

WorkerPool::WorkerPool(std::size_t max_threads)
    : max_threads_(max_threads == 0 ? 1 : max_threads) {}

WorkerPool::~WorkerPool() {
  {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    work_ready_.notify_all();
    idle_.wait(lock, [&] { return threads_ == 0; });
  }
  join_retired();
}

void WorkerPool::join_retired() {
  std::vector<std::thread> ended;
  {
    std::lock_guard lock(mutex_);
    ended.swap(retired_);
  }
  // Joined outside the lock, so a thread that is slow to end holds up no other user of the pool.
  for (std::thread& thread : ended) thread.join();
}

void WorkerPool::submit(std::function<void()> job) {
  join_retired();
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(job));
  // The queue already counts the new job: with one idle worker and two queued jobs, a new thread
  // starts unless the limit is reached.
  if (idle_threads_ >= queue_.size() || threads_ >= max_threads_) {
    work_ready_.notify_one();
    return;
  }
  ++threads_;
  // The worker looks itself up under the lock held here, so it is listed
  // before it can retire.
  std::thread worker([this] { worker_loop(); });
  std::thread::id id = worker.get_id();
  workers_.emplace(id, std::move(worker));
}

void WorkerPool::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
}

void WorkerPool::worker_loop() {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_threads_;
    bool woke = work_ready_.wait_for(lock, std::chrono::seconds(10),
                                     [&] { return !queue_.empty() || stopping_; });
    --idle_threads_;
    // Stopping alone does not end a worker; it drains the queue first.
    if (queue_.empty() && (stopping_ || !woke)) break;
    auto job = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    job();
    // Destroys the job's captures without the lock, and before wait_idle can see the job as
    // finished.
    job = nullptr;
    lock.lock();
    --running_;
    if (queue_.empty() && running_ == 0) idle_.notify_all();
  }
  --threads_;
  auto self = workers_.find(std::this_thread::get_id());
  if (self != workers_.end()) {
    // A thread cannot join itself, and erasing a handle that is still joinable would terminate the
    // process, so it is moved out first.
    retired_.push_back(std::move(self->second));
    workers_.erase(self);
  }
  idle_.notify_all();
}

}  // namespace quarn
