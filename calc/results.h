#pragma once
// The results of a calculation as a value: every text and colour the schematic shows, the notice, the
// log lines and the numbers behind them. Made without a window; the window paints it, and the chain
// table, the exports and the report read it. Nothing is ever read back from a label.
#include "calc/limits.h"
#include "calc/regenerator.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dp {

// The source's result labels whose text (and, for three of them, colour) a calculation sets.
enum class TSourceLabel { LabRP_U, LabURP_Calc, LabRP_I, LabRP_P };
inline constexpr int kSourceLabelCount = 4;

// The six per-regenerator labels a calculation writes.
enum class TRegLabel { LabR, LabR_L, LabR_UI, LabRL_I, LabRL_U, LabRL_P };
inline constexpr int kRegLabelCount = 6;

inline constexpr uint32_t kColorBlack = 0x000000; // 0xRRGGBB
inline constexpr uint32_t kColorRed = 0xFF0000;

inline constexpr const char* kImpossText = "Питание регенераторов при данных условиях невозможно";

// One regenerator's group: its six texts and the operating values behind them.
struct TRegResult {
    // Indexed by TRegLabel. A text the calculation did not reach (it faulted first) is empty: the
    // label keeps what it showed before.
    std::array<std::optional<std::string>, kRegLabelCount> Text;
    double RL_U = -1.0; // voltage at the regenerator, V
    double RL_I = -1.0; // current of the regenerator, A
    double RR_U = -1.0; // voltage drop on the section, chokes included, V
    double RR_I = -1.0; // section current, A

    const std::optional<std::string>& operator[](TRegLabel l) const { return Text[static_cast<size_t>(l)]; }
    std::optional<std::string>& operator[](TRegLabel l) { return Text[static_cast<size_t>(l)]; }
};

struct TResults {
    // The choices it was calculated with.
    bool Is75W = false;
    TChoke Choke = TChoke::R16;

    // The numbers: the needed supply voltage at the final step, the steps made, the supply current
    // (section 1's, A). The power and the verdict exist once the calculation has judged them.
    int32_t U_RP = 0;
    double U_Calc = 0.0;
    int32_t StepCount = 0;
    double SupplyCurrent = -1.0;
    std::optional<int64_t> SupplyPower; // W
    std::optional<TLimitVerdict> Verdict;

    // What the schematic shows. Indexed by TSourceLabel; the colour of LabRP_U is never set.
    std::array<std::optional<std::string>, kSourceLabelCount> SourceText;
    std::array<std::optional<uint32_t>, kSourceLabelCount> SourceColor;
    std::optional<bool> ImpossVisible; // the notice that the chain cannot be fed
    std::optional<std::string> ImpossCaption;
    std::vector<TRegResult> Regs; // Regs[i - 1] is regenerator i, one per group written

    // The log: with LogCleared the log holds exactly Log; otherwise Log is appended to what it holds.
    bool LogCleared = true;
    std::vector<std::string> Log;

    // Empty when the calculation finished; otherwise the message of the arithmetic fault that ended
    // it, which the user sees in the error box. The texts written before the fault are in the value.
    std::string Error;
    bool Finished() const { return Error.empty(); }
    // A cancelled calculation: the numbers and the result texts are those of the calculation shown
    // before it, not of the inputs as they are now.
    bool Cancelled = false;

    const std::optional<std::string>& Source(TSourceLabel l) const {
        return SourceText[static_cast<size_t>(l)];
    }
    const std::optional<uint32_t>& Color(TSourceLabel l) const { return SourceColor[static_cast<size_t>(l)]; }
    // The text of regenerator index (1..) or nothing when its group was not written.
    std::optional<std::string> Reg(int index, TRegLabel l) const;
};

// The results of the calculated state s with the given choices: the source's four texts and colours,
// the six texts of every regenerator in use, the verdict on the power, step-count and current
// limits with the notice, and the log lines (the debug ones when s.DebugLog). A calculation whose
// arithmetic faults (absurd inputs) ends at the fault: the value holds what was made before it and
// the error.
TResults MakeResults(const TCalcState& s, bool is75W, TChoke choke);

// The results of a calculation whose steps faulted: no text written, the log cleared and empty, the
// numbers as the steps left them, and the error.
TResults StepsFaulted(const TCalcState& s, bool is75W, TChoke choke, const std::string& error);

// What the window shows after painting painted over shown: painted's texts where it has them,
// shown's elsewhere; painted's numbers; its log lines replace or extend shown's.
TResults PaintedOver(const TResults& shown, const TResults& painted);

// After a cancelled calculation, over the results shown (nothing yet when shown is null): the texts
// of the inputs (U_RP, every regenerator's resistance, length and diameter, name and power) show the
// inputs as they are now, so that an edit stays in view (a power too large to round shows as "?");
// the results stay those shown before. The
// result texts of the groups that no calculation has written (added since) show question marks, and
// so do the source's when nothing was shown yet: then no label is red and the notice is hidden. One
// log line says so.
TResults CancelledOver(const TCalcState& s, const TResults* shown);

// Paints the given source label red and shows the notice that the chain cannot be fed.
void MarkImpossible(TResults& r, TSourceLabel label);

// A log line: always, or a debug line (prefix " debug: ") that only a log showing debug lines gets.
void AddLog(const TCalcState& s, std::vector<std::string>& log, const std::string& text, bool always);

} // namespace dp
