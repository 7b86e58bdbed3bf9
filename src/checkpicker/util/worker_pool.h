// The process-wide pool of worker threads that runs the data-parallel loops of the metrics.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "checkpicker/util/cancellation.h"

namespace checkpicker {

class WorkerPool {
   public:
    using Body = std::function<void(size_t item, size_t worker)>;

    // The pool of this process, started on first use. A child created by fork() gets a fresh pool,
    // since the parent's threads do not exist in it.
    static WorkerPool &instance();

    // Workers: the CHECKPICKER_NUM_THREADS environment variable when it holds a positive count,
    // otherwise the processors this process may run on.
    static size_t configured_worker_count();

    size_t worker_count() const { return threads_.size() + 1; }

    // The index of the worker running the current item, none outside a loop.
    static std::optional<size_t> current_worker();

    // Runs body(item, worker) for every item in [0, count) and returns when all have run. The
    // calling thread works as worker 0. If items throw, no new items start and the first exception
    // is rethrown here. A loop started from inside an item runs serially on that worker, and so
    // does a loop of fewer than two `grain`s of items, where waking workers would cost more than
    // it saves, and a loop started while another thread's loop has the workers.
    //
    // Every item starts with a poll point of the calling thread's cancellation (the workers poll
    // it too), and the calling thread keeps polling while it waits for the workers to finish, so a
    // stop request ends the loop within one item per worker.
    void for_each(size_t count, const Body &body, size_t grain = 1);

    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

   private:
    explicit WorkerPool(size_t workers);
    void worker_loop(size_t worker);
    void run_items(size_t worker);
    void run_serially(size_t count, const Body &body);
    // Waits for the workers still in the loop, polling the calling thread's cancellation meanwhile.
    void wait_for_workers(std::unique_lock<std::mutex> &lock);

    std::vector<std::thread> threads_;
    pid_t owner_;

    // Held by the thread whose loop has the workers.
    std::mutex loop_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    // A new loop bumps the generation; each thread joins a generation once.
    uint64_t generation_ = 0;
    size_t busy_ = 0;
    const Body *body_ = nullptr;
    Cancellation *cancellation_ = nullptr;
    size_t count_ = 0;
    size_t chunk_ = 1;
    size_t next_ = 0;
    std::exception_ptr error_;
};

}  // namespace checkpicker
