#pragma once
// The processor computes an operation whose result lies below the normal range of doubles (or
// underflows to zero) tens of times slower than any other. Where the program's own estimates and
// bounds meet such results they let the processor flush them to zero (TFlushToZero); the steps of the
// stepping rule keep the arithmetic as it is, and the searches that count their work by the operations
// they make look at the processor's underflow flag, which such a step raises, and then charge each of
// the step's values below the normal range as a slow operation. Flag, values and flushing depend on the
// arithmetic alone, so the answers still do not depend on the machine or its load.
#include <cfenv>
#include <cstdint>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace dp {

// One operation whose result lies below the normal range, in record updates of a step (measured:
// about 40 ns against 3 to 5 ns).
inline constexpr int64_t kSlowOpWork = 12;

// Whether an operation of this thread since the last look gave a result below the normal range;
// clears the flag. (Read from the SSE control register where there is one: the C library's functions
// also save and load the x87 state, which costs more than a short step.)
inline bool Underflowed() {
#if defined(__SSE2__)
    const unsigned csr = _mm_getcsr();
    if ((csr & _MM_EXCEPT_UNDERFLOW) == 0) return false;
    _mm_setcsr(csr & ~_MM_EXCEPT_UNDERFLOW);
    return true;
#else
    if (std::fetestexcept(FE_UNDERFLOW) == 0) return false;
    std::feclearexcept(FE_UNDERFLOW);
    return true;
#endif
}

// Within its scope a result below the normal range of doubles becomes zero, an error below the least
// normal double (the processor's flush-to-zero mode, where it has one). For estimates, and for bounds
// whose every margin is at least that double. When the scope ends the mode and the status flags are
// as they were: what was flushed is not seen as an underflow.
// Setting the mode costs about as much as a short step: it is set only where asked for (where the
// chain's figures can reach that range at all).
class TFlushToZero {
public:
#if defined(__SSE2__)
    explicit TFlushToZero(bool wanted = true) : wanted_(wanted), saved_(wanted ? _mm_getcsr() : 0) {
        if (wanted_) _mm_setcsr(saved_ | _MM_FLUSH_ZERO_ON);
    }
    ~TFlushToZero() {
        if (wanted_) _mm_setcsr(saved_);
    }

private:
    bool wanted_;
    unsigned saved_;
#else
    explicit TFlushToZero(bool = true) {}
#endif
public:
    TFlushToZero(const TFlushToZero&) = delete;
    TFlushToZero& operator=(const TFlushToZero&) = delete;
};

} // namespace dp
