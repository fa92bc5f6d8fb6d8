#include "settings/chain_file.h"

#include "calc/regenerator.h"
#include "settings/app_settings.h"
#include "settings/profile/profile.h"
#include "settings/settings_keys.h"
#include "util/atomic_file.h"
#include "util/uStrUtils.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

namespace dp {

namespace {

// The count of regenerators a file gives: none when the file has no section COMMON with a NumRegs
// that reads as a whole number.
std::optional<int32_t> StoredCount(const TProfileReader& reader) {
    TProfileStatus status = TProfileStatus::Missing;
    const std::string text = reader.GetString("COMMON", "NumRegs", std::string(), &status);
    if (status != TProfileStatus::Found) return std::nullopt;
    const std::optional<TKeyValue> value = ParseKeyText(TKeyKind::Integer, text);
    if (!value) return std::nullopt;
    return std::get<int32_t>(*value);
}

TChainRead ReadChain(const TProfileReader& reader) {
    TChainRead read;
    switch (reader.LoadStatus()) {
    case TProfileStatus::Missing:
        read.Fault = TChainFault::Missing;
        return read;
    case TProfileStatus::ReadError:
        read.Fault = TChainFault::Unreadable;
        read.Error = reader.ErrorNumber();
        return read;
    case TProfileStatus::Found:
        break;
    }
    const std::optional<int32_t> count = StoredCount(reader);
    if (!count) {
        read.Fault = TChainFault::NotAChain;
        return read;
    }
    read.Count = *count;
    if (*count < 1) {
        read.Fault = TChainFault::NoRegenerator;
        return read;
    }
    if (*count > MaxRegs) {
        read.Fault = TChainFault::TooMany;
        return read;
    }
    // Over the inputs of a fresh start: the keys a file lacks take the values the settings give them.
    TSettingsRecord record;
    record.Chain.Regs.clear();
    if (!ReadKeys(reader, record, false)) {
        read.Fault = TChainFault::Unreadable;
        read.Error = reader.ErrorNumber();
        return read;
    }
    read.Chain = std::move(record.Chain);
    return read;
}

// A real as the settings write it when that text reads back as the same double, which it does for
// every value typed with up to fifteen digits; otherwise the fewest digits that do (at most
// seventeen), so that a chain opened again is the chain saved, bit for bit. -0 keeps its sign.
std::string ExactRealText(double v) {
    if (v == 0.0) return std::signbit(v) ? "-0" : "0";
    std::string text = FormatGeneral(v);
    double back = 0.0;
    if (TryStrToFloatAnySeparator(text, back) && std::bit_cast<uint64_t>(back) == std::bit_cast<uint64_t>(v))
        return text;
    char buffer[64];
    const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, v);
    text.assign(buffer, end.ptr);
    for (char& c : text) {
        if (c == '.') c = DecimalSeparator();
        if (c == 'e') c = 'E';
    }
    return text;
}

bool IsChain(const TProfileReader& reader) {
    return reader.LoadStatus() == TProfileStatus::Found && StoredCount(reader).has_value();
}

} // namespace

TChainRead ReadChainFile(const std::string& path) {
    return ReadChain(TProfileReader(path));
}

TChainRead ReadChainText(std::string text) {
    return ReadChain(TProfileReader::FromText(std::move(text)));
}

std::string ChainFaultReason(const TChainRead& read) {
    switch (read.Fault) {
    case TChainFault::None:
        return {};
    case TChainFault::Missing:
        return "файл не найден";
    case TChainFault::Unreadable:
        return ReadFailureReason(read.Error);
    case TChainFault::NotAChain:
        return "это не файл цепочки: в нем нет раздела [COMMON] с числом регенераторов NumRegs";
    case TChainFault::NoRegenerator:
        return "в цепочке нет ни одного регенератора (NumRegs=" + std::to_string(read.Count) + ")";
    case TChainFault::TooMany:
        return "в цепочке " + std::to_string(read.Count) + " регенераторов, а рассчитать можно не больше " +
               std::to_string(MaxRegs);
    }
    return {};
}

std::string ChainOpenMessage(const std::string& shownPath, const TChainRead& read) {
    return "Цепочка не открыта:\r\"" + shownPath + "\"\rПричина: " + ChainFaultReason(read) + ".";
}

std::optional<TSaveFailure> WriteChainFile(const std::string& path, const TChainInputs& chain) {
    TProfileWriter writer(path);
    // A file that is no chain (a picture saved over by mistake, a text in UTF-16, one that cannot be
    // read) keeps nothing of itself; whether it may be replaced at all is the atomic writer's check.
    if (writer.LoadStatus() != TProfileStatus::Found || !IsChain(TProfileReader::FromText(writer.Text())))
        writer = TProfileWriter::FromText(std::string());
    TSettingsRecord record;
    record.Chain = chain;
    ForEachKey(record, false, [&](const TSettingKey& key, int n) {
        const TKeyValue value = key.Get(record, n);
        writer.WriteString(SectionName(key.Section, n), key.Name,
                           key.Kind == TKeyKind::Real ? ExactRealText(std::get<double>(value))
                                                      : KeyText(key.Kind, value));
    });
    int error = 0;
    if (!ReplaceFileAtomically(path, writer.Text(), &error))
        return TSaveFailure{path, TSaveStep::WriteFile, error};
    return std::nullopt;
}

std::string ChainSaveMessage(const std::string& shownPath, const TSaveFailure& failure) {
    return "Цепочка не сохранена в файл:\r\"" + shownPath + "\"\rПричина: " + SaveFailureReason(failure) +
           ".";
}

} // namespace dp
