#pragma once
// Every key of the settings file, once: its section, its name, how its text is read and written, the
// value a missing key gives and the field of the record it holds. Reading and writing both walk this
// table, and a chain file is the same table without the window's keys.
#include "calc/chain_inputs.h"
#include "calc/plan.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace dp {

// The window's outer frame on the screen, as the settings store it. A maximised window keeps the
// frame it has when it is not maximised (its normal geometry).
struct TWindowGeometry {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool Maximized = false;
    bool operator==(const TWindowGeometry&) const = default;
};

// Everything the settings file holds.
struct TSettingsRecord {
    TChainInputs Chain;
    TWindowGeometry Geometry;
    // The chain files last opened or saved, the latest first (settings/recent_chains.h); none while
    // the file has no such list and none has been opened or saved (nothing is written for it then).
    std::optional<std::vector<std::string>> RecentChains;
    // The settings of the feeding plan window; none while the file has no such section and they were
    // never changed (nothing is written for them then).
    std::optional<TPlanSettings> Plan;
    bool operator==(const TSettingsRecord&) const = default;
};

// Where a key lives: the common section, the section of each regenerator ("REG1" ... "REG200"), the
// window's section, or the section of the plan window's settings.
enum class TKeySection { Common, Reg, Window, Plan };

// How the text of a key is read and written: a 32-bit integer in decimal (hexadecimal accepted when
// read), a flag written 1 or 0 and read as an integer where any value but 0 is true, or a real in the
// general format with the system's decimal separator (either separator accepted when read).
enum class TKeyKind { Integer, Boolean, Real };

using TKeyValue = std::variant<int32_t, bool, double>;

struct TSettingKey {
    TKeySection Section;
    const char* Name;
    TKeyKind Kind;
    // What a missing or unreadable key gives; none: the field keeps the value it has when read.
    std::optional<int32_t> Default;
    // The field: of the record, or of regenerator n's inputs (Reg keys, n from 1).
    TKeyValue (*Get)(const TSettingsRecord& record, int n);
    void (*Set)(TSettingsRecord& record, int n, const TKeyValue& value);
};

// The keys in the order they are written: COMMON (U_RP, NumRegs, P_RP, R_LRP), then per regenerator
// RR_ENT, RR, RR_LEN, RR_DIA, RL_P, then FSize (Width, Height, Left, Top, Maximized), then Plan
// (Rating, Choke, HighestVoltage, BothWays).
std::span<const TSettingKey> SettingKeys();

// Calls visit(key, n) for every key of the file in the order of SettingKeys(): the common keys (n 0),
// then the keys of each regenerator n of the record, counted after the common keys were visited, then
// with withWindow the window's keys and the plan's where the record has them (n 0): the program's own,
// which a chain file has not.
template <class Visit> void ForEachKey(const TSettingsRecord& record, bool withWindow, Visit visit) {
    for (const TSettingKey& key : SettingKeys())
        if (key.Section == TKeySection::Common) visit(key, 0);
    for (int n = 1; n <= static_cast<int>(record.Chain.Regs.size()); ++n)
        for (const TSettingKey& key : SettingKeys())
            if (key.Section == TKeySection::Reg) visit(key, n);
    if (withWindow) {
        for (const TSettingKey& key : SettingKeys())
            if (key.Section == TKeySection::Window) visit(key, 0);
        if (record.Plan)
            for (const TSettingKey& key : SettingKeys())
                if (key.Section == TKeySection::Plan) visit(key, 0);
    }
}

// The file's name of a section: "COMMON", "REG<n>", "FSize", "Plan".
std::string SectionName(TKeySection section, int n);

// The text a key is written with, and the value its text reads as (none: it does not parse).
std::string KeyText(TKeyKind kind, const TKeyValue& value);
std::optional<TKeyValue> ParseKeyText(TKeyKind kind, const std::string& text);

} // namespace dp
