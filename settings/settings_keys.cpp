#include "settings/settings_keys.h"

#include "util/uStrUtils.h"

#include <algorithm>

namespace dp {

namespace {

// The stored number of the source rating: 75 for the 75 W source, else 150; any number but 150 reads
// as the 75 W source.
TKeyValue GetPower(const TSettingsRecord& r, int) {
    return int32_t{r.Chain.Is75W ? 75 : 150};
}
void SetPower(TSettingsRecord& r, int, const TKeyValue& v) {
    r.Chain.Is75W = std::get<int32_t>(v) != 150;
}

// The stored number of a choke: its nominal value; any number but 6, 16 and 24 reads as no choke.
TKeyValue GetChoke(const TSettingsRecord& r, int) {
    switch (r.Chain.Choke) {
    case TChoke::R6:
        return int32_t{6};
    case TChoke::R16:
        return int32_t{16};
    case TChoke::R24:
        return int32_t{24};
    case TChoke::None:
        break;
    }
    return int32_t{0};
}
void SetChoke(TSettingsRecord& r, int, const TKeyValue& v) {
    switch (std::get<int32_t>(v)) {
    case 6:
        r.Chain.Choke = TChoke::R6;
        break;
    case 16:
        r.Chain.Choke = TChoke::R16;
        break;
    case 24:
        r.Chain.Choke = TChoke::R24;
        break;
    default:
        r.Chain.Choke = TChoke::None;
        break;
    }
}

// The number of regenerators; a stored count beyond the table gives 200, one below 1 gives 1. New
// regenerators start with the initial inputs.
TKeyValue GetCount(const TSettingsRecord& r, int) {
    return static_cast<int32_t>(r.Chain.Regs.size());
}
void SetCount(TSettingsRecord& r, int, const TKeyValue& v) {
    r.Chain.Regs.resize(static_cast<size_t>(std::clamp<int32_t>(std::get<int32_t>(v), 1, MaxRegs)));
}

template <auto Member> TKeyValue GetGeometry(const TSettingsRecord& r, int) {
    return r.Geometry.*Member;
}
template <auto Member> void SetGeometry(TSettingsRecord& r, int, const TKeyValue& v) {
    using T = std::remove_cvref_t<decltype(TWindowGeometry{}.*Member)>;
    r.Geometry.*Member = std::get<T>(v);
}

template <auto Member> TKeyValue GetReg(const TSettingsRecord& r, int n) {
    return r.Chain.Regs.at(static_cast<size_t>(n - 1)).*Member;
}
template <auto Member> void SetReg(TSettingsRecord& r, int n, const TKeyValue& v) {
    using T = std::remove_cvref_t<decltype(TRegInputs{}.*Member)>;
    r.Chain.Regs.at(static_cast<size_t>(n - 1)).*Member = std::get<T>(v);
}

TKeyValue GetSupply(const TSettingsRecord& r, int) {
    return r.Chain.U_RP;
}
void SetSupply(TSettingsRecord& r, int, const TKeyValue& v) {
    r.Chain.U_RP = std::get<int32_t>(v);
}

// The plan's sources: 75 for the 75 W source; any number but 75 reads as the 150 W one. Its choke: 24
// for "24 РЛ"; any number but 24 reads as "16 SM", the other choke the window offers.
TKeyValue GetPlanRating(const TSettingsRecord& r, int) {
    return int32_t{r.Plan.value_or(TPlanSettings{}).Is75W ? 75 : 150};
}
void SetPlanRating(TSettingsRecord& r, int, const TKeyValue& v) {
    r.Plan.emplace(r.Plan.value_or(TPlanSettings{})).Is75W = std::get<int32_t>(v) == 75;
}
TKeyValue GetPlanChoke(const TSettingsRecord& r, int) {
    return int32_t{r.Plan.value_or(TPlanSettings{}).Choke == TChoke::R24 ? 24 : 16};
}
void SetPlanChoke(TSettingsRecord& r, int, const TKeyValue& v) {
    r.Plan.emplace(r.Plan.value_or(TPlanSettings{})).Choke =
        std::get<int32_t>(v) == 24 ? TChoke::R24 : TChoke::R16;
}
template <auto Member> TKeyValue GetPlan(const TSettingsRecord& r, int) {
    return r.Plan.value_or(TPlanSettings{}).*Member;
}
template <auto Member> void SetPlan(TSettingsRecord& r, int, const TKeyValue& v) {
    using T = std::remove_cvref_t<decltype(TPlanSettings{}.*Member)>;
    r.Plan.emplace(r.Plan.value_or(TPlanSettings{})).*Member = std::get<T>(v);
}

using enum TKeySection;
using enum TKeyKind;

const TSettingKey kKeys[] = {
    {Common, "U_RP", Integer, 370, &GetSupply, &SetSupply},
    {Common, "NumRegs", Integer, 1, &GetCount, &SetCount},
    {Common, "P_RP", Integer, 150, &GetPower, &SetPower},
    {Common, "R_LRP", Integer, 16, &GetChoke, &SetChoke},
    {Reg, "RR_ENT", Boolean, std::nullopt, &GetReg<&TRegInputs::RR_ENT>, &SetReg<&TRegInputs::RR_ENT>},
    {Reg, "RR", Integer, std::nullopt, &GetReg<&TRegInputs::RR>, &SetReg<&TRegInputs::RR>},
    {Reg, "RR_LEN", Real, std::nullopt, &GetReg<&TRegInputs::RR_LEN>, &SetReg<&TRegInputs::RR_LEN>},
    {Reg, "RR_DIA", Real, std::nullopt, &GetReg<&TRegInputs::RR_DIA>, &SetReg<&TRegInputs::RR_DIA>},
    {Reg, "RL_P", Real, std::nullopt, &GetReg<&TRegInputs::RL_P>, &SetReg<&TRegInputs::RL_P>},
    // The size defaults to the one the window has; the place to the screen's corner.
    {Window, "Width", Integer, std::nullopt, &GetGeometry<&TWindowGeometry::Width>,
     &SetGeometry<&TWindowGeometry::Width>},
    {Window, "Height", Integer, std::nullopt, &GetGeometry<&TWindowGeometry::Height>,
     &SetGeometry<&TWindowGeometry::Height>},
    {Window, "Left", Integer, 0, &GetGeometry<&TWindowGeometry::Left>, &SetGeometry<&TWindowGeometry::Left>},
    {Window, "Top", Integer, 0, &GetGeometry<&TWindowGeometry::Top>, &SetGeometry<&TWindowGeometry::Top>},
    // Written after the four keys older versions know, which read past it.
    {Window, "Maximized", Boolean, 0, &GetGeometry<&TWindowGeometry::Maximized>,
     &SetGeometry<&TWindowGeometry::Maximized>},
    // The plan window's settings: a section older versions do not read, and keep as it is.
    {Plan, "Rating", Integer, 150, &GetPlanRating, &SetPlanRating},
    {Plan, "Choke", Integer, 16, &GetPlanChoke, &SetPlanChoke},
    {Plan, "HighestVoltage", Integer, TPlanSettings{}.HighestVoltage,
     &GetPlan<&TPlanSettings::HighestVoltage>, &SetPlan<&TPlanSettings::HighestVoltage>},
    {Plan, "BothWays", Boolean, 0, &GetPlan<&TPlanSettings::BothWays>, &SetPlan<&TPlanSettings::BothWays>},
};

} // namespace

std::span<const TSettingKey> SettingKeys() {
    return kKeys;
}

std::string SectionName(TKeySection section, int n) {
    switch (section) {
    case TKeySection::Common:
        return "COMMON";
    case TKeySection::Reg:
        return "REG" + std::to_string(n);
    case TKeySection::Window:
        return "FSize";
    case TKeySection::Plan:
        break;
    }
    return "Plan";
}

std::string KeyText(TKeyKind kind, const TKeyValue& value) {
    switch (kind) {
    case TKeyKind::Integer:
        return std::to_string(std::get<int32_t>(value));
    case TKeyKind::Boolean:
        return std::get<bool>(value) ? "1" : "0";
    case TKeyKind::Real:
        break;
    }
    return FormatGeneral(std::get<double>(value));
}

std::optional<TKeyValue> ParseKeyText(TKeyKind kind, const std::string& text) {
    if (text.empty()) return std::nullopt;
    switch (kind) {
    case TKeyKind::Integer:
    case TKeyKind::Boolean: {
        int32_t number = 0;
        if (!TryStrToInt(text, number)) return std::nullopt;
        if (kind == TKeyKind::Boolean) return TKeyValue(number != 0);
        return TKeyValue(number);
    }
    case TKeyKind::Real:
        break;
    }
    // Either separator: a file written under another locale keeps its values.
    double real = 0.0;
    if (!TryStrToFloatAnySeparator(text, real)) return std::nullopt;
    return TKeyValue(real);
}

} // namespace dp
