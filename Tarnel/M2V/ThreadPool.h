// A small pool of worker threads that runs consecutive jobs of one batch at a time; every thread owns one
// worker object made by the factory.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <system_error>
#include <mutex>
#include <thread>
#include <vector>

namespace M2V {

template <typename Worker, typename Job, typename Factory> class ThreadPool {
public:
    template <typename Context> explicit ThreadPool(const Context& context) : makeWorker_([&context] { return Factory::create(context); }) {}
    ~ThreadPool() { shutdown(); }
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int startup(int count)
    {
        if (!threads_.empty())
            shutdown();
        if (count <= 0)
            return 0;
        idle_ = 0;
        stop_ = false;
        next_ = end_ = nullptr;
        const int n = count < 8 ? count : 8;
        std::unique_lock lock(mutex_);
        expected_ = n;
        try {
            for (int i = 0; i < n; ++i)
                threads_.emplace_back([this] { worker_thread_entry(); });
        } catch (const std::system_error& e) {
            std::fprintf(stderr, "ThreadPool: pthread_create failed (%d)\n", e.code().value());
            // Stop the threads that did start, so that nobody waits for one that does not exist.
            expected_ = int(threads_.size());
            lock.unlock();
            shutdown();
            return 0;
        }
        return n;
    }

    int running() const { return expected_; }

    void runJobs(Job* jobs, int count)
    {
        if (threads_.empty() || count == 0 || !jobs)
            return;
        std::unique_lock lock(mutex_);
        allIdle_.wait(lock, [&] { return idle_ == expected_; });
        idle_ = 0;
        next_ = jobs;
        end_ = jobs + count;
        unfinished_ = count;
        ++generation_;
        work_.notify_all();
        allDone_.wait(lock, [&] { return unfinished_ == 0; });
    }

    void shutdown()
    {
        if (threads_.empty())
            return;
        {
            std::unique_lock lock(mutex_);
            allIdle_.wait(lock, [&] { return idle_ == expected_; });
            idle_ = 0;
            next_ = end_ = nullptr;
            stop_ = true;
            ++generation_;
            work_.notify_all();
        }
        for (auto& t : threads_)
            t.join();
        threads_.clear();
        expected_ = 0;
    }

private:
    void worker_thread_entry()
    {
        Worker* worker = makeWorker_();
        unsigned long seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            if (++idle_ == expected_)
                allIdle_.notify_all();
            work_.wait(lock, [&] { return generation_ != seen; });
            seen = generation_;
            if (stop_)
                break;
            while (next_ && next_ < end_) {
                Job* job = next_++;
                lock.unlock();
                worker->runJob(job);
                lock.lock();
                if (--unfinished_ == 0)
                    allDone_.notify_all();
            }
        }
        lock.unlock();
        Factory::destroy(worker);
    }

    std::function<Worker*()> makeWorker_;
    std::vector<std::thread> threads_;
    int idle_ = 0;
    int expected_ = 0;
    bool stop_ = false;
    unsigned long generation_ = 0;
    std::mutex mutex_;
    std::condition_variable allIdle_, work_, allDone_;
    Job* next_ = nullptr;
    Job* end_ = nullptr;
    int unfinished_ = 0;
};

} // namespace M2V
