#include "checkpicker/util/worker_pool.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <system_error>

#include "checkpicker/util/exception_warmup.h"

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
    // The process one of whose threads is creating the pool, so that threads calling at once create
    // one pool between them. A parent's value (it forked while creating) counts as free in a child,
    // where a mutex could stay locked forever.
    static std::atomic<pid_t> creator{0};
    const pid_t self = getpid();
    while (true) {
        WorkerPool *current = pool.load();
        if (current != nullptr && current->owner_ == self) {
            return *current;
        }
        pid_t seen = creator.load();
        if (seen != self && creator.compare_exchange_strong(seen, self)) {
            current = pool.load();  // another thread may have finished one meanwhile
            if (current == nullptr || current->owner_ != self) {
                try {
                    current = new WorkerPool(configured_worker_count());
                } catch (...) {
                    creator.store(0);
                    throw;
                }
                pool.store(current);
            }
            creator.store(0);
            return *current;
        }
        std::this_thread::yield();
    }
}

std::optional<size_t> WorkerPool::current_worker() { return running_worker; }

WorkerPool::WorkerPool(size_t workers) : owner_(getpid()) {
    threads_.reserve(workers);
    for (size_t worker = 1; worker < workers; ++worker) {
        try {
            threads_.emplace_back([this, worker] { worker_loop(worker); });
        } catch (const std::system_error &) {
            break;  // out of threads or memory: the pool works with those it has
        }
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
                poll_cancellation();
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
    warm_up_exceptions_on_this_thread();
    uint64_t seen = 0;
    while (true) {
        Cancellation *cancellation;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return generation_ != seen; });
            seen = generation_;
            ++busy_;
            cancellation = cancellation_;
        }
        {
            // The items work for the loop's caller, and stop when it is asked to.
            CancellationScope scope(cancellation, false);
            run_items(worker);
        }
        {
            std::lock_guard lock(mutex_);
            --busy_;
        }
        finished_.notify_all();
    }
}

void WorkerPool::run_serially(size_t count, const Body &body) {
    const size_t worker = running_worker.value_or(0);
    WorkerScope scope(worker);
    for (size_t item = 0; item < count; ++item) {
        poll_cancellation();
        body(item, worker);
    }
}

void WorkerPool::wait_for_workers(std::unique_lock<std::mutex> &lock) {
    // Often enough that the caller's stop check keeps its interval.
    constexpr auto poll_interval = std::chrono::milliseconds(10);
    while (!finished_.wait_for(lock, poll_interval, [&] { return busy_ == 0; })) {
        if (error_) {
            continue;  // stopping already: only wait
        }
        lock.unlock();
        std::exception_ptr stopped;
        try {
            poll_cancellation();
        } catch (...) {
            stopped = std::current_exception();
        }
        lock.lock();
        if (stopped && !error_) {
            error_ = stopped;
        }
    }
}

void WorkerPool::for_each(size_t count, const Body &body, size_t grain) {
    if (count == 0) {
        return;
    }
    std::unique_lock loop(loop_, std::defer_lock);
    if (threads_.empty() || running_worker.has_value() || count < 2 * grain || !loop.try_lock()) {
        run_serially(count, body);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        body_ = &body;
        cancellation_ = current_cancellation();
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
        wait_for_workers(lock);
        body_ = nullptr;
        cancellation_ = nullptr;
        error = error_;
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

}  // namespace checkpicker
