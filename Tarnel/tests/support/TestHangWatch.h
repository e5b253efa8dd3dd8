// A test program that hangs is ended by ctest's time limit without a word about where it hung. With
// VANTARO_TEST_HANG_SECONDS set (the test lists set it two minutes under each test's limit), a run still
// going by then names the case it is in, prints the stack of each of its threads and aborts.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <dirent.h>
#include <execinfo.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTARO_HANG_WATCH_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VANTARO_HANG_WATCH_SANITIZER)
#define VANTARO_HANG_WATCH_SANITIZER 1
#endif
#ifdef VANTARO_HANG_WATCH_SANITIZER
#include <sanitizer/common_interface_defs.h>
#endif

class TestHangWatch {
public:
    // Watches the run when the variable names a positive number of seconds; otherwise does nothing.
    TestHangWatch()
    {
        const char* bound = std::getenv("VANTARO_TEST_HANG_SECONDS");
        const int seconds = bound ? std::atoi(bound) : 0;
        if (seconds <= 0)
            return;
        m_listener = new Listener(*this);
        ::testing::UnitTest::GetInstance()->listeners().Append(m_listener);
        m_thread = std::thread([this, seconds] { watch(seconds); });
    }
    ~TestHangWatch()
    {
        if (!m_listener)
            return;
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
        delete ::testing::UnitTest::GetInstance()->listeners().Release(m_listener);
    }
    TestHangWatch(const TestHangWatch&) = delete;
    TestHangWatch& operator=(const TestHangWatch&) = delete;

private:
    class Listener : public ::testing::EmptyTestEventListener {
    public:
        explicit Listener(TestHangWatch& watch) : m_watch(watch) {}
        void OnTestStart(const ::testing::TestInfo& info) override
        {
            std::lock_guard lock(m_watch.m_mutex);
            m_watch.m_case = std::string(info.test_suite_name()) + "." + info.name();
        }
        void OnTestEnd(const ::testing::TestInfo& info) override
        {
            std::lock_guard lock(m_watch.m_mutex);
            m_watch.m_case = "between cases, after " + std::string(info.test_suite_name()) + "." + info.name();
        }

    private:
        TestHangWatch& m_watch;
    };

    static std::atomic<bool>& stackPrinted()
    {
        static std::atomic<bool> printed{false};
        return printed;
    }
    static int stackSignal() { return SIGRTMIN + 4; }

    // Runs on the thread that the signal interrupted: prints where it was.
    static void printOwnStack(int)
    {
        char line[64];
        const int length = std::snprintf(line, sizeof line, "\n--- thread %ld\n", long(::syscall(SYS_gettid)));
        if (length > 0)
            (void)!::write(2, line, size_t(length));
#ifdef VANTARO_HANG_WATCH_SANITIZER
        __sanitizer_print_stack_trace();
#else
        void* frames[128];
        ::backtrace_symbols_fd(frames, ::backtrace(frames, 128), 2);
#endif
        stackPrinted() = true;
    }

    void watch(int seconds)
    {
        std::unique_lock lock(m_mutex);
        if (m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_finished; }))
            return;
        const std::string where = m_case.empty() ? std::string("no case yet") : m_case;
        lock.unlock();
        std::fprintf(stderr, "\nThe run has gone on for %d s, in %s: it looks hung. The stacks of its threads follow.\n",
                     seconds, where.c_str());
        std::fflush(stderr);
        struct sigaction action = {};
        action.sa_handler = printOwnStack;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(stackSignal(), &action, nullptr);
        const long own = ::syscall(SYS_gettid);
        if (DIR* tasks = ::opendir("/proc/self/task")) {
            while (const dirent* task = ::readdir(tasks)) {
                const long tid = std::atol(task->d_name);
                if (tid <= 0 || tid == own)
                    continue;
                stackPrinted() = false;
                if (::syscall(SYS_tgkill, long(::getpid()), tid, stackSignal()) != 0)
                    continue;
                // A thread that cannot take the signal now (it blocks it) is passed by.
                for (int i = 0; i < 100 && !stackPrinted(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ::closedir(tasks);
        }
        std::fprintf(stderr, "\nAborting the hung run (%s).\n", where.c_str());
        std::abort();
    }

    Listener* m_listener = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::string m_case;
};
