/*
 * Keeps one process-wide count of reserved decode bytes under a mutex. reserveDecodeMemory waits
 * on a condition variable until the request fits, then adds to the count. A reservation's release
 * subtracts its bytes and wakes every waiter.
 */
#include "MemoryBudget.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orlin::imageio {

namespace {

std::mutex budgetMutex;
std::condition_variable budgetFreed;
// Sum of all unreleased reservations; read or written only under budgetMutex.
qint64 budgetHeld = 0;

}  // namespace

MemoryReservation &MemoryReservation::operator=(MemoryReservation &&other) noexcept
{
    if (this != &other) {
        // Returns this object's own bytes to the budget before taking over other's.
        release();
        bytes_ = other.bytes_;
        other.bytes_ = 0;
    }
    return *this;
}

void MemoryReservation::release()
{
    if (bytes_ <= 0)
        return;
    {
        std::lock_guard lock(budgetMutex);
        budgetHeld -= bytes_;
    }
    bytes_ = 0;
    // All waiters wake, since each needs a different amount to fit.
    budgetFreed.notify_all();
}

MemoryReservation reserveDecodeMemory(qint64 bytes, const std::atomic<bool> *cancel)
{
    // A zero or negative request becomes 1 byte, so a granted reservation always has bytes_ > 0.
    bytes = std::max<qint64>(bytes, 1);
    if (bytes > kDecodeMemoryBudget)
        return {};
    std::unique_lock lock(budgetMutex);
    // Waking now and then lets a cancel end the wait even when nothing is freed.
    while (budgetHeld + bytes > kDecodeMemoryBudget) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return {};
        budgetFreed.wait_for(lock, std::chrono::milliseconds(50));
    }
    budgetHeld += bytes;
    return MemoryReservation(bytes);
}

qint64 reservedDecodeMemory()
{
    std::lock_guard lock(budgetMutex);
    return budgetHeld;
}

}  // namespace orlin::imageio
