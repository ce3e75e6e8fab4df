// Waits and wake-ups on 32-bit atomic words through the host's futex, for the GX stand-in's host
// threads. Not for engine code.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>

namespace gxhost::futex {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "a futex word is a plain 32-bit word");

inline uint32_t* Word(std::atomic<uint32_t>* a) { return reinterpret_cast<uint32_t*>(a); }

// Sleeps while *word holds `expected` (returns at once when it no longer does, and may return early).
inline void Wait(std::atomic<uint32_t>* word, uint32_t expected) {
  syscall(SYS_futex, Word(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

inline void Wake(std::atomic<uint32_t>* word, int count) {
  syscall(SYS_futex, Word(word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

// As Wait, woken only by a wake-up whose bits include `bit`.
inline void WaitBit(std::atomic<uint32_t>* word, uint32_t expected, uint32_t bit) {
  syscall(SYS_futex, Word(word), FUTEX_WAIT_BITSET_PRIVATE, expected, nullptr, nullptr, bit);
}

// Wakes every sleeper on `word` whose bit is in `bits`.
inline void WakeBits(std::atomic<uint32_t>* word, uint32_t bits) {
  syscall(SYS_futex, Word(word), FUTEX_WAKE_BITSET_PRIVATE, INT32_MAX, nullptr, nullptr, bits);
}

}  // namespace gxhost::futex
