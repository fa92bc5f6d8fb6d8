// The least supply voltage of a chain of constant-power regenerators, by branch and bound over x.
#include "calc/least_needed.h"

#include "calc/slow_arithmetic.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <queue>
#include <vector>

namespace dp {

namespace {

// Each bound below is widened by a few units in the last place and the least normal double, which
// covers the rounding of the operation that formed it, a flush to zero included (the bounds are formed
// in that mode: see calc/slow_arithmetic.h). A value beyond the range of doubles has the largest double
// as its lower bound.
double Down(double v) {
    if (v > DBL_MAX) return DBL_MAX;
    return v - std::fabs(v) * 0x1p-50 - DBL_MIN;
}
double Up(double v) {
    if (std::isinf(v)) return v;
    return v + std::fabs(v) * 0x1p-50 + DBL_MIN;
}

// A range of x with the computed U at both ends, and a lower bound of U within it.
struct TCell {
    double Lo = 0.0;
    double Hi = 0.0;
    double AtLo = 0.0;
    double AtHi = 0.0;
    double Bound = 0.0;
    bool operator>(const TCell& other) const { return Bound > other.Bound; }
};

class TSearch {
public:
    TSearch(std::span<const double> ohms, std::span<const double> watts, int64_t work)
        : ohms_(ohms), watts_(watts), n_(ohms.size()), work_(work),
          // Every value a step computes is a sum, product or quotient of values not below zero, so it
          // lies within a relative few roundings per regenerator of its exact value.
          stepError_(static_cast<double>(4 * n_ + 8) * 0x1p-53) {
        for (const double w : watts_) tinyPowers_ += w > 0.0 && w < DBL_MIN;
        Underflowed();
    }

    TLeastNeeded Run() {
        // Every x a double holds, from the smallest above zero.
        TCell root{DBL_TRUE_MIN, DBL_MAX, Needed(DBL_TRUE_MIN), Needed(DBL_MAX), 0.0};
        root.Bound = BoundOf(root);
        std::priority_queue<TCell, std::vector<TCell>, std::greater<>> cells;
        cells.push(root);
        bool complete = true;
        while (!cells.empty()) {
            const TCell cell = cells.top();
            cells.pop();
            if (!(cell.Bound < Good())) break; // no range left can hold a lower U
            // A split costs a step and two bounds, and the step of the one before it, where it
            // underflowed, a slow operation for each of its values below the normal range. The bounds
            // make theirs (flushed to zero) with slow operands: four for each power below the normal
            // range, and four for each regenerator where x is.
            work_ -= static_cast<int64_t>(13 * n_ + 16);
            if (Underflowed()) {
                work_ -= SlowValues(lastMid_) * kSlowOpWork + static_cast<int64_t>(n_);
                Underflowed(); // raised again by the look
            }
            work_ -= 2 * 4 * (tinyPowers_ + (cell.Lo < DBL_MIN ? static_cast<int64_t>(n_) : 0)) * kSlowOpWork;
            if (work_ < 0) {
                complete = false;
                break;
            }
            const double mid = cell.Hi > 2.0 * cell.Lo ? std::sqrt(cell.Lo) * std::sqrt(cell.Hi)
                                                       : cell.Lo + (cell.Hi - cell.Lo) / 2.0;
            if (!(mid > cell.Lo && mid < cell.Hi)) continue; // both its doubles are evaluated
            const double atMid = Needed(mid);
            lastMid_ = mid;
            for (TCell part :
                 {TCell{cell.Lo, mid, cell.AtLo, atMid, 0.0}, TCell{mid, cell.Hi, atMid, cell.AtHi, 0.0}}) {
                part.Bound = std::max(cell.Bound, BoundOf(part));
                if (part.Bound < Good()) cells.push(part);
            }
        }
        TLeastNeeded r;
        if (!(best_ < HUGE_VAL)) return r;
        if (complete) Polish();
        const auto [needed, current] = Step(bestX_);
        r.Found = true;
        r.Complete = complete;
        r.SupplyVoltage = needed;
        r.LastVoltage = bestX_;
        r.SupplyCurrent = current;
        return r;
    }

private:
    // Below this a range cannot hold a U lower than the best by more than the answer's tolerance.
    double Good() const { return best_ < HUGE_VAL ? best_ - best_ * 0x1p-40 : HUGE_VAL; }

    // The step at x, as the stepping rule computes it; an infinite U where it overflows (the rule
    // faults there).
    struct TStep {
        double Needed = HUGE_VAL;
        double Current = 0.0;
    };
    TStep Step(double x) const {
        const size_t last = n_ - 1;
        double v = x;
        double j = watts_[last] / v;
        for (size_t k = last; k-- > 0;) {
            v = v + ohms_[k + 1] * j;
            j = watts_[k] / v + j;
        }
        const double u = v + ohms_[0] * j;
        if (!(u <= DBL_MAX)) return {};
        return {u, j};
    }

    // The values of the step at x below the normal range of doubles, and its currents of a power above
    // zero that underflowed to nothing.
    int64_t SlowValues(double x) const {
        const auto tiny = [](double v) { return v != 0.0 && std::fabs(v) < DBL_MIN; };
        const size_t last = n_ - 1;
        double v = x;
        double j = watts_[last] / v;
        int64_t count = tiny(v) + tiny(j) + (j == 0.0);
        for (size_t k = last; k-- > 0;) {
            const double drop = ohms_[k + 1] * j;
            v = v + drop;
            const double current = watts_[k] / v;
            j = current + j;
            count += tiny(drop) + tiny(v) + tiny(current) + tiny(j) + (current == 0.0 && watts_[k] > 0.0);
        }
        return count;
    }

    // The slope dU/dx of the exact equations at x, computed in doubles.
    double Slope(double x) const {
        const TFlushToZero flush; // its sign, near the least U
        const size_t last = n_ - 1;
        double v = x;
        double dv = 1.0;
        double j = watts_[last] / v;
        double dj = -j / v;
        for (size_t k = last; k-- > 0;) {
            v = v + ohms_[k + 1] * j;
            dv = dv + ohms_[k + 1] * dj;
            const double current = watts_[k] / v;
            j = current + j;
            dj = dj - current * (dv / v);
        }
        return dv + ohms_[0] * dj;
    }

    // The bound leaves the x of the least U within about a millionth of itself (U is flat there):
    // the root of the slope near it, by bisection, where its U is as low.
    void Polish() {
        double lo = bestX_ * (1 - 0x1p-16);
        double hi = std::min(DBL_MAX, bestX_ * (1 + 0x1p-16));
        if (!(Slope(lo) < 0.0 && Slope(hi) > 0.0)) return;
        for (int i = 0; i < 80; ++i) {
            const double mid = lo + (hi - lo) / 2.0;
            if (!(mid > lo && mid < hi)) break;
            (Slope(mid) < 0.0 ? lo : hi) = mid;
        }
        for (const double x : {lo, hi}) {
            const double u = Step(x).Needed;
            if (u <= best_ + best_ * stepError_) {
                best_ = std::min(best_, u);
                bestX_ = x;
                return;
            }
        }
    }

    double Needed(double x) {
        const double u = Step(x).Needed;
        if (u < best_) {
            best_ = u;
            bestX_ = x;
        }
        return u;
    }

    // A lower bound of the computed U over the cell: interval arithmetic over the whole range, and
    // where the interval slope is finite, the lines from the computed ends with the steepest slopes.
    double BoundOf(const TCell& c) const {
        const TFlushToZero flush;
        double vLo = c.Lo;
        double vHi = c.Hi;
        const double p = watts_[n_ - 1];
        double jLo = std::max(0.0, Down(p / c.Hi));
        double jHi = Up(p / c.Lo);
        // The slopes over ln x (finite where x is far below the normal range of doubles, unlike those
        // over x): dv/dln x and dj/dln x; the last voltage x has the slope x, its current p / x has -p / x.
        double dvLo = c.Lo;
        double dvHi = c.Hi;
        double djLo = -jHi;
        double djHi = -jLo;
        for (size_t k = n_ - 1; k-- > 0;) {
            const double r = ohms_[k + 1];
            if (r > 0.0) {
                vLo = Down(vLo + Down(r * jLo));
                vHi = Up(vHi + Up(r * jHi));
                dvLo = Down(dvLo + Down(r * djLo));
                dvHi = Up(dvHi + Up(r * djHi));
            }
            const double w = watts_[k];
            if (w > 0.0) {
                // The current w / v and its slope -w v' / v^2, with w / v^2 in [qLo, qHi].
                const double qLo = std::max(0.0, Down(Down(w / vHi) / vHi));
                const double qHi = Up(Up(w / vLo) / vLo);
                jLo = std::max(0.0, Down(jLo + Down(w / vHi)));
                jHi = Up(jHi + Up(w / vLo));
                const double productLo = Down(dvLo >= 0.0 ? dvLo * qLo : dvLo * qHi);
                const double productHi = Up(dvHi >= 0.0 ? dvHi * qHi : dvHi * qLo);
                djLo = Down(djLo - productHi);
                djHi = Up(djHi - productLo);
            }
        }
        const double r = ohms_[0];
        double lower = r > 0.0 ? Down(vLo + Down(r * jLo)) : vLo;
        const double slopeLo = r > 0.0 ? Down(dvLo + Down(r * djLo)) : dvLo;
        const double slopeHi = r > 0.0 ? Up(dvHi + Up(r * djHi)) : dvHi;
        const double atLo = c.AtLo * (1 - stepError_);
        const double atHi = c.AtHi * (1 - stepError_);
        if (std::isfinite(slopeLo) && std::isfinite(slopeHi) && atLo < HUGE_VAL && atHi < HUGE_VAL) {
            // Exact U lies above atLo - a t and above atHi - b (w - t), t = ln(x / Lo), w = ln(Hi / Lo).
            const double a = std::max(0.0, -slopeLo);
            const double b = std::max(0.0, slopeHi);
            // (Each logarithm is within a unit in the last place of at most 745.)
            const double width = c.Hi > 2.0 * c.Lo ? Up(std::log(c.Hi) - std::log(c.Lo)) + 0x1p-40
                                                   : Up(std::log1p(Up(Up(c.Hi - c.Lo) / c.Lo)));
            double line = 0.0;
            if (a == 0.0)
                line = atLo;
            else if (b == 0.0)
                line = atHi;
            else {
                const double t = std::clamp((atLo - atHi + b * width) / (a + b), 0.0, width);
                line = std::max(atLo - a * t, atHi - b * (width - t));
            }
            const double size = std::fabs(atLo) + std::fabs(atHi) + (a + b) * width;
            if (std::isfinite(size)) lower = std::max(lower, line - size * 0x1p-50 - DBL_MIN);
        }
        // The computed values lie a rounding below the exact ones at most.
        return lower * (1 - stepError_);
    }

    std::span<const double> ohms_;
    std::span<const double> watts_;
    size_t n_;
    int64_t work_;
    double lastMid_ = DBL_MAX; // where the latest split made its step
    int64_t tinyPowers_ = 0;   // below the normal range of doubles
    double stepError_;
    double best_ = HUGE_VAL;
    double bestX_ = 0.0;
};

} // namespace

TLeastNeeded LeastNeededVoltage(std::span<const double> ohms, std::span<const double> watts, int64_t work) {
    if (ohms.empty() || ohms.size() != watts.size()) return {};
    return TSearch(ohms, watts, work).Run();
}

} // namespace dp
