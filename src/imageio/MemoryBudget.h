#pragma once

// Decodes that cannot go row by row (interlaced images, JPEG 2000, the
// coefficients of a progressive JPEG) need a buffer of their own for a whole
// image. All such buffers in the process share one budget, so however many
// threads decode at once, together they stay under it: a decode reserves
// what it needs before allocating and waits while others hold the budget.
// A request larger than the whole budget is refused at once.

#include <QtGlobal>

#include <atomic>

namespace orlin::imageio {

// The bytes all whole-image decode buffers may hold at once.
inline constexpr qint64 kDecodeMemoryBudget = qint64(192) << 20;

// Bytes held from the budget until destroyed. Movable, not copyable.
class MemoryReservation {
public:
    MemoryReservation() = default;
    MemoryReservation(MemoryReservation &&other) noexcept : bytes_(other.bytes_) { other.bytes_ = 0; }
    MemoryReservation &operator=(MemoryReservation &&other) noexcept;
    MemoryReservation(const MemoryReservation &) = delete;
    MemoryReservation &operator=(const MemoryReservation &) = delete;
    ~MemoryReservation() { release(); }

    // false: the request was refused (too large, or cancelled while waiting).
    bool granted() const { return bytes_ > 0; }
    qint64 bytes() const { return bytes_; }
    void release();

private:
    friend MemoryReservation reserveDecodeMemory(qint64, const std::atomic<bool> *);
    explicit MemoryReservation(qint64 bytes) : bytes_(bytes) {}
    qint64 bytes_ = 0;
};

// Reserves bytes (at least 1) from the budget, waiting while other decodes
// hold too much of it. Refused at once when bytes exceeds the whole budget;
// refused when *cancel is set while waiting (null: never).
MemoryReservation reserveDecodeMemory(qint64 bytes, const std::atomic<bool> *cancel = nullptr);

// Bytes currently reserved in the process (for tests).
qint64 reservedDecodeMemory();

}  // namespace orlin::imageio
