// Label texts, limit checks and log lines of one calculation.
#include "calc/results.h"

#include "util/math_errors.h"
#include "util/uStrUtils.h"

#include <algorithm>
#include <cstdint>

namespace dp {

namespace {

constexpr const char* kCannotFeedText = "Питание регенераторов данным напряжением невозможно";

size_t Index(TSourceLabel l) {
    return static_cast<size_t>(l);
}

// The labels of a regenerator's inputs: its section's resistance, length and diameter, its name and power.
std::string ResistanceText(const TRegenerator& r) {
    return std::to_string(r.RR);
}
std::string LengthText(const TRegenerator& r) {
    return r.RR_ENT ? std::string("Длина линии")
                    : FormatGeneral(r.RR_LEN) + " км " + FormatGeneral(r.RR_DIA) + " мм";
}
// Two lines on the label: the name above the power.
std::string NameAndPower(int index, const std::string& power) {
    return "R" + std::to_string(index) + "\r" + power + " Вт";
}
std::string NameAndPowerText(int index, const TRegenerator& r) {
    return NameAndPower(index, RoundToStr(1, r.RL_P));
}
std::string SupplyVoltageText(const TCalcState& s) {
    return "Uдп = " + std::to_string(s.U_RP);
}

// The numbers of a calculation, as the steps left them in s.
void TakeNumbers(TResults& r, const TCalcState& s, bool is75W, TChoke choke) {
    r.Is75W = is75W;
    r.Choke = choke;
    r.U_RP = s.U_RP;
    r.U_Calc = s.U_Calc;
    r.StepCount = s.StepCount;
    // The supply current is the current of section 1, which carries the whole chain. Record 1 exists
    // even when no record is in use.
    r.SupplyCurrent = s.Regs[1].RR_I;
}

// A value with the numbers of the calculation and one group per regenerator in use, no text yet.
TResults NumbersOf(const TCalcState& s, bool is75W, TChoke choke) {
    TResults out;
    TakeNumbers(out, s, is75W, choke);
    const int count = std::min<int>(s.NumRegs, MaxRegs);
    out.Regs.resize(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) {
        const TRegenerator& r = s.Regs[static_cast<size_t>(i)];
        TRegResult& g = out.Regs[static_cast<size_t>(i - 1)];
        g.RL_U = r.RL_U;
        g.RL_I = r.RL_I;
        g.RR_U = r.RR_U;
        g.RR_I = r.RR_I;
    }
    return out;
}

// The texts, verdict and log of ShowResults in their order; an arithmetic fault leaves the rest unmade.
void WriteResults(TResults& out, const TCalcState& s) {
    out.SourceColor[Index(TSourceLabel::LabURP_Calc)] = kColorBlack;
    out.SourceColor[Index(TSourceLabel::LabRP_P)] = kColorBlack;
    out.SourceColor[Index(TSourceLabel::LabRP_I)] = kColorBlack;
    out.ImpossVisible = false;
    out.ImpossCaption = kImpossText;

    const double current = out.SupplyCurrent;
    out.SupplyPower = SupplyPower(current, s.U_Calc);

    out.SourceText[Index(TSourceLabel::LabRP_U)] = SupplyVoltageText(s);
    out.SourceText[Index(TSourceLabel::LabURP_Calc)] = RoundToStr(0, s.U_Calc) + " В";
    out.SourceText[Index(TSourceLabel::LabRP_I)] = "Iдп=" + RoundToStr(0, ToMilli(current)) + " мА";
    out.SourceText[Index(TSourceLabel::LabRP_P)] = "Pдп=" + std::to_string(*out.SupplyPower) + " Вт";
    // Every operation of the verdict has just succeeded above: judging cannot fault here.
    const TLimitVerdict verdict = JudgeLimits(current, s.U_Calc, s.StepCount, out.Is75W);
    out.Verdict = verdict;
    if (verdict.PowerBroken) MarkImpossible(out, TSourceLabel::LabRP_P);

    for (int i = 1; i <= static_cast<int>(out.Regs.size()); ++i) {
        const TRegenerator& r = s.Regs[static_cast<size_t>(i)];
        TRegResult& g = out.Regs[static_cast<size_t>(i - 1)];
        g[TRegLabel::LabR] = ResistanceText(r);
        g[TRegLabel::LabR_L] = LengthText(r);
        g[TRegLabel::LabR_UI] = RoundToStr(0, r.RR_U) + " В, " + RoundToStr(1, ToMilli(r.RR_I)) + " мА";
        g[TRegLabel::LabRL_I] = RoundToStr(1, ToMilli(r.RL_I)) + " мА";
        g[TRegLabel::LabRL_U] = RoundToStr(1, r.RL_U) + " В";
        g[TRegLabel::LabRL_P] = NameAndPowerText(i, r);
    }

    std::vector<std::string>& log = out.Log;
    AddLog(s, log, s.NowText + "  Рассчитано. ", true);
    AddLog(s, log, " шагов: " + std::to_string(s.StepCount), false);
    AddLog(s, log, "Число регенераторов: " + std::to_string(s.NumRegs), true);
    AddLog(s, log, "ДП: " + RoundToStr(0, s.U_Calc) + " В, " + RoundToStr(0, ToMilli(current)) + " мА", true);

    // One step only: already with the last regenerator at half the supply voltage the chain needs more.
    if (verdict.VoltageBroken) {
        AddLog(s, log, kCannotFeedText, true);
        AddLog(s, log, "Необходимое напряжение для данных условий: " + RoundToStr(0, s.U_Calc) + " В", true);
        MarkImpossible(out, TSourceLabel::LabURP_Calc);
    }

    if (verdict.CurrentBroken) {
        // Said once: not again when a broken limit above has already shown the notice.
        if (!*out.ImpossVisible) AddLog(s, log, kCannotFeedText, true);
        AddLog(s, log,
               "Ограничение тока " + std::to_string(kCurrentLimit_mA) + "/" +
                   std::to_string(kCurrentLimit_mA),
               true);
        MarkImpossible(out, TSourceLabel::LabRP_I);
    }
}

} // namespace

std::optional<std::string> TResults::Reg(int index, TRegLabel l) const {
    if (index < 1 || index > static_cast<int>(Regs.size())) return std::nullopt;
    return Regs[static_cast<size_t>(index - 1)][l];
}

void AddLog(const TCalcState& s, std::vector<std::string>& log, const std::string& text, bool always) {
    if (always)
        log.push_back(text);
    else if (s.DebugLog)
        log.push_back(" debug: " + text);
}

void MarkImpossible(TResults& r, TSourceLabel label) {
    r.SourceColor[Index(label)] = kColorRed;
    r.ImpossVisible = true;
}

TResults MakeResults(const TCalcState& s, bool is75W, TChoke choke) {
    TResults out = NumbersOf(s, is75W, choke);
    try {
        WriteResults(out, s);
    } catch (const EMathError& e) {
        out.Error = e.what();
    }
    return out;
}

TResults StepsFaulted(const TCalcState& s, bool is75W, TChoke choke, const std::string& error) {
    TResults out = NumbersOf(s, is75W, choke);
    out.Error = error;
    return out;
}

TResults PaintedOver(const TResults& shown, const TResults& painted) {
    TResults out = painted;
    for (size_t i = 0; i < out.SourceText.size(); ++i) {
        if (!out.SourceText[i]) out.SourceText[i] = shown.SourceText[i];
        if (!out.SourceColor[i]) out.SourceColor[i] = shown.SourceColor[i];
    }
    if (!out.ImpossVisible) out.ImpossVisible = shown.ImpossVisible;
    if (!out.ImpossCaption) out.ImpossCaption = shown.ImpossCaption;
    for (size_t g = 0; g < out.Regs.size() && g < shown.Regs.size(); ++g)
        for (size_t l = 0; l < out.Regs[g].Text.size(); ++l)
            if (!out.Regs[g].Text[l]) out.Regs[g].Text[l] = shown.Regs[g].Text[l];
    if (!painted.LogCleared) {
        out.Log = shown.Log;
        out.Log.insert(out.Log.end(), painted.Log.begin(), painted.Log.end());
        out.LogCleared = shown.LogCleared;
    }
    return out;
}

TResults CancelledOver(const TCalcState& s, const TResults* shown) {
    TResults out;
    if (shown != nullptr) {
        out = *shown;
    } else {
        out.SourceColor[Index(TSourceLabel::LabURP_Calc)] = kColorBlack;
        out.SourceColor[Index(TSourceLabel::LabRP_P)] = kColorBlack;
        out.SourceColor[Index(TSourceLabel::LabRP_I)] = kColorBlack;
        out.ImpossVisible = false;
        out.SourceText[Index(TSourceLabel::LabURP_Calc)] = "? В";
        out.SourceText[Index(TSourceLabel::LabRP_I)] = "Iдп=? мА";
        out.SourceText[Index(TSourceLabel::LabRP_P)] = "Pдп=? Вт";
    }
    out.SourceText[Index(TSourceLabel::LabRP_U)] = SupplyVoltageText(s);
    const int count = std::min<int>(s.NumRegs, MaxRegs);
    out.Regs.resize(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) {
        const TRegenerator& r = s.Regs[static_cast<size_t>(i)];
        TRegResult& g = out.Regs[static_cast<size_t>(i - 1)];
        g[TRegLabel::LabR] = ResistanceText(r);
        g[TRegLabel::LabR_L] = LengthText(r);
        for (const TRegLabel l : {TRegLabel::LabR_UI, TRegLabel::LabRL_I, TRegLabel::LabRL_U})
            if (!g[l])
                g[l] = l == TRegLabel::LabR_UI ? "? В, ? мА" : l == TRegLabel::LabRL_I ? "? мА" : "? В";
        // A power the rounding cannot take shows as unknown, as in the table: painting a cancelled run
        // never faults.
        std::string power = "?";
        try {
            power = RoundToStr(1, r.RL_P);
        } catch (const EMathError&) {
        }
        g[TRegLabel::LabRL_P] = NameAndPower(i, power);
    }
    out.Cancelled = true;
    out.LogCleared = false;
    out.Log.clear();
    AddLog(s, out.Log,
           s.NowText + (shown != nullptr ? "  Расчёт отменён, показаны результаты предыдущего расчёта."
                                         : "  Расчёт отменён, результатов нет: ни один расчёт не закончен."),
           true);
    return out;
}

} // namespace dp
