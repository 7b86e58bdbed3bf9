#include "core/platform/worker_pool.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>

namespace checkpicker {

namespace {

thread_local std::optional<size_t> running_worker;

// Marks the current thread as worker `worker` for the duration of one item batch.
class WorkerScope {
   public:
    explicit WorkerScope(size_t worker) : previous_(running_worker) { running_worker = worker; }
    ~WorkerScope() { running_worker = previous_; }

   private:
    std::optional<size_t> previous_;
};

size_t usable_processors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

size_t WorkerPool::configured_worker_count() {
    if (const char *setting = std::getenv("CHECKPICKER_NUM_THREADS")) {
        char *end = nullptr;
        const unsigned long long count = std::strtoull(setting, &end, 10);
        if (end != setting && *end == '\0' && count > 0 && count <= 4096) {
            return static_cast<size_t>(count);
        }
    }
    return usable_processors();
}

WorkerPool &WorkerPool::instance() {
    // Deliberately never destroyed: threads may still wait on it when the process exits. After a
    // fork the old pool is abandoned untouched, since its mutex may have been held by a thread
    // that the child does not have.
    static std::atomic<WorkerPool *> pool{nullptr};
    WorkerPool *current = pool.load();
    if (current == nullptr || current->owner_ != getpid()) {
        current = new WorkerPool(configured_worker_count());
        pool.store(current);
    }
    return *current;
}

std::optional<size_t> WorkerPool::current_worker() { return running_worker; }

WorkerPool::WorkerPool(size_t workers) : owner_(getpid()) {
    for (size_t worker = 1; worker < workers; ++worker) {
        threads_.emplace_back([this, worker] { worker_loop(worker); });
        threads_.back().detach();
    }
}

void WorkerPool::run_items(size_t worker) {
    WorkerScope scope(worker);
    while (true) {
        size_t begin;
        {
            std::lock_guard lock(mutex_);
            if (next_ >= count_ || error_) {
                return;
            }
            begin = next_;
            next_ = std::min(count_, next_ + chunk_);
        }
        const size_t end = std::min(count_, begin + chunk_);
        try {
            for (size_t item = begin; item < end; ++item) {
                (*body_)(item, worker);
            }
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!error_) {
                error_ = std::current_exception();
            }
            return;
        }
    }
}

void WorkerPool::worker_loop(size_t worker) {
    uint64_t seen = 0;
    while (true) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return generation_ != seen; });
            seen = generation_;
            ++busy_;
        }
        run_items(worker);
        {
            std::lock_guard lock(mutex_);
            --busy_;
        }
        finished_.notify_all();
    }
}

void WorkerPool::for_each(size_t count, const Body &body, size_t grain) {
    if (count == 0) {
        return;
    }
    if (threads_.empty() || running_worker.has_value() || count < 2 * grain) {
        const size_t worker = running_worker.value_or(0);
        WorkerScope scope(worker);
        for (size_t item = 0; item < count; ++item) {
            body(item, worker);
        }
        return;
    }
    {
        std::lock_guard lock(mutex_);
        body_ = &body;
        count_ = count;
        // Several items per lock keeps cheap items from contending on it.
        chunk_ = std::max<size_t>(grain, count / (worker_count() * 16));
        next_ = 0;
        error_ = nullptr;
        ++generation_;
    }
    wake_.notify_all();
    run_items(0);
    std::exception_ptr error;
    {
        std::unique_lock lock(mutex_);
        // Claim what is left so late workers find nothing, then wait for those still running.
        next_ = count_;
        finished_.wait(lock, [&] { return busy_ == 0; });
        body_ = nullptr;
        error = error_;
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

}  // namespace checkpicker
