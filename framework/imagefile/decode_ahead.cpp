// Decoding picture files ahead on worker threads (see the header).
#include "framework/imagefile/decode_ahead.h"

#include <algorithm>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <tuple>
#include <vector>

#include "framework/util/read_source.h"
#include "platform/thread.h"

namespace ImageLib {

namespace {

struct Key {
    std::string path;
    bool look_for_alpha = false;
    uint32_t alpha_rgb = 0;
    bool operator<(const Key& o) const {
        return std::tie(path, look_for_alpha, alpha_rgb) < std::tie(o.path, o.look_for_alpha, o.alpha_rgb);
    }
};

struct Job {
    enum class State { queued, running, done, claimed };
    Key key;
    const void* tag = nullptr;
    State state = State::queued;
    ImagePtr image;
};

bool reads_pack_layer() { return &Lark::file_source() == &Lark::pak_file_source(); }

class Decoder {
public:
    Decoder() {
        platform::on_fork(&fork_prepare, &fork_parent, &fork_child);
        // The file sources the workers read through are made first, so that
        // they are destroyed at exit only after the workers have stopped.
        (void)Lark::pak_file_source();
        (void)Lark::file_source();
        std::atexit(&stop_at_exit);
    }

    // Ends the workers (after the job each may be on); requests are
    // ignored from then on. The decoder itself lives on: owners destroyed
    // later at exit may still drop their pictures.
    void stop() {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            for (auto& [key, job] : jobs_)
                if (job->state == Job::State::queued)
                    job->state = Job::State::claimed;
            queue_.clear();
            threads.swap(threads_);
        }
        work_.notify_all();
        for (std::thread& t : threads)
            t.join();
    }

    void request(const std::string& path, bool look_for_alpha, uint32_t alpha_rgb, const void* tag) {
        if (path.empty() || !reads_pack_layer())
            return;
        Key key{path, look_for_alpha, alpha_rgb & 0xFFFFFFu};
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (stop_ || jobs_.count(key))
                return;
            auto job = std::make_shared<Job>();
            job->key = key;
            job->tag = tag;
            jobs_.emplace(std::move(key), job);
            queue_.push_back(std::move(job));
            if (threads_.empty()) {
                const int n = worker_count();
                for (int i = 0; i < n; ++i)
                    threads_.emplace_back([this] { work(); });
                // The workers are waited for until each has started (a
                // fork then never finds one half made).
                done_.wait(lock, [this, n] { return started_ == n; });
            }
        }
        work_.notify_one();
    }

    bool take(const Key& key, ImagePtr& out) {
        std::unique_lock<std::mutex> lock(mutex_);
        auto it = jobs_.find(key);
        if (it == jobs_.end())
            return false;
        std::shared_ptr<Job> job = std::move(it->second);
        jobs_.erase(it);
        // Read under another source than the workers': not this one's.
        if (!reads_pack_layer() || job->state == Job::State::queued || job->state == Job::State::claimed) {
            if (job->state == Job::State::queued)
                job->state = Job::State::claimed;
            return false;
        }
        done_.wait(lock, [&job] { return job->state == Job::State::done; });
        if (!job->image)
            return false;
        out = std::move(job->image);
        return true;
    }

    // A queued job is skipped; a running one is waited for, so that its
    // owner may change what the files are read from once this returns.
    void drop(const void* tag) {
        std::vector<std::shared_ptr<Job>> running;
        std::unique_lock<std::mutex> lock(mutex_);
        for (auto it = jobs_.begin(); it != jobs_.end();) {
            if (!tag || it->second->tag == tag) {
                if (it->second->state == Job::State::queued)
                    it->second->state = Job::State::claimed;
                else if (it->second->state == Job::State::running)
                    running.push_back(it->second);
                it = jobs_.erase(it);
            } else {
                ++it;
            }
        }
        done_.wait(lock, [&running] {
            return std::all_of(running.begin(), running.end(),
                               [](const std::shared_ptr<Job>& job) { return job->state == Job::State::done; });
        });
    }

    size_t count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return jobs_.size();
    }

    static int worker_count() { return std::clamp(platform::processor_count() - 1, 1, 4); }

private:
    // A forked child has none of the workers: it starts with no jobs and
    // no threads, and its lock and conditions made afresh (the parent's
    // lock is held across the fork, so its state is known).
    static void fork_prepare();
    static void fork_parent();
    static void fork_child();
    // At the process's exit, before the objects made before the decoder
    // are destroyed (the workers read through some of them).
    static void stop_at_exit();

    void work() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++started_;
        done_.notify_all();
        for (;;) {
            work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_)
                return;
            std::shared_ptr<Job> job = std::move(queue_.front());
            queue_.pop_front();
            if (job->state != Job::State::queued)
                continue;
            job->state = Job::State::running;
            ++running_;
            lock.unlock();
            ImagePtr image = read_image_by_name(job->key.path, job->key.look_for_alpha, job->key.alpha_rgb);
            lock.lock();
            job->image = std::move(image);
            job->state = Job::State::done;
            --running_;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::map<Key, std::shared_ptr<Job>> jobs_;
    std::deque<std::shared_ptr<Job>> queue_;
    std::vector<std::thread> threads_;
    std::vector<std::thread> lost_threads_;  // of the parent, in a forked child
    int running_ = 0;                        // jobs a worker is reading
    int started_ = 0;                        // workers that have started
    bool stop_ = false;
};

// Never destroyed (see stop).
Decoder& decoder() {
    static Decoder* const d = new Decoder;
    return *d;
}

void Decoder::stop_at_exit() { decoder().stop(); }

// A fork waits for the pictures being read and holds the lock across it, so
// that no worker is inside the readers (and their locks) when the child's
// copy of the memory is made.
void Decoder::fork_prepare() {
    Decoder& d = decoder();
    std::unique_lock<std::mutex> lock(d.mutex_);
    d.done_.wait(lock, [&d] { return d.running_ == 0; });
    lock.release();
}

void Decoder::fork_parent() { decoder().mutex_.unlock(); }

void Decoder::fork_child() {
    Decoder& d = decoder();
    // The threads do not exist here: their handles (which cannot be
    // destroyed unjoined) move to a list that is never looked at again; the
    // jobs are forgotten. The containers are emptied, not made anew, so
    // that their memory stays theirs.
    for (std::thread& t : d.threads_)
        d.lost_threads_.push_back(std::move(t));
    d.threads_.clear();
    d.running_ = 0;
    d.started_ = 0;
    d.jobs_.clear();
    d.queue_.clear();
    new (&d.work_) std::condition_variable();
    new (&d.done_) std::condition_variable();
    d.mutex_.unlock();
}

}  // namespace

void decode_ahead(const std::string& path, bool look_for_alpha, const void* tag) {
    decoder().request(path, look_for_alpha, alpha_color(), tag);
}

void decode_ahead(const std::string& path, bool look_for_alpha, uint32_t alpha_rgb, const void* tag) {
    decoder().request(path, look_for_alpha, alpha_rgb, tag);
}

bool take_decoded_ahead(const std::string& path, bool look_for_alpha, ImagePtr& out) {
    return decoder().take(Key{path, look_for_alpha, alpha_color()}, out);
}

void drop_decoded_ahead(const void* tag) { decoder().drop(tag); }

size_t decoded_ahead_count() { return decoder().count(); }

}  // namespace ImageLib
