#pragma once
// The process's shutdown order, in the spirit of a thread pool that is shut down before the
// objects it serves. The host runs it on the main thread once the main run loop has returned.
//
// The rule, for every platform service:
// - Once shutdown has begun, serial and global queues take no new work: a task handed to them is
//   dropped (destroyed on the calling thread, never run). Tasks queued and not yet started are
//   dropped as well. A task that is running when shutdown begins runs to its end.
// - URL session transfers in flight are cancelled without a word: after shutdown has begun no
//   completion handler or delegate call runs, not even a cancelled one, and temporary download
//   files are removed. The I/O thread is joined and its connections closed.
// - Each service's own threads (the URL session's I/O thread, the route watcher) stop in the
//   steps below; then every queue worker is joined.
// - What the stopped main run loop holds is dropped on the thread that shuts down, while it waits
//   for the workers (so one waiting in sync() for the main queue is let go).
// Only after shutdown() returns true may the caller remove log sinks and let go of the objects the
// work used. When it returns false some thread is still running: flush what was written and leave
// without running static destructors (_exit).
#include <chrono>
#include <functional>
#include <string>

namespace core {

using ShutdownDeadline = std::chrono::steady_clock::time_point;
// Stops one service's threads; returns whether they ended by the deadline. Steps cancel, they
// never wait for a remote peer.
using ShutdownStep = std::function<bool(ShutdownDeadline deadline)>;

// Adds a step; steps run in the order added, before queue workers are joined. Thread-safe.
void addShutdownStep(std::string name, ShutdownStep step);

// Whether shutdown has begun (queues refuse work from then on).
bool shutdownBegun();

// Runs the order above within `limit` (real time). Returns whether every thread ended. Tests
// start over afterwards: the test environment's reset lets queues take work again.
bool shutdown(std::chrono::milliseconds limit);

}  // namespace core
