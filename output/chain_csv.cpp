/*
 * Builds the chain's CSV text and writes it to a file. ChainCsv puts down the byte-order mark, a
 * header taken from the column table and one row per regenerator. Each row goes through
 * AppendCsvRow, which joins the fields with the separator from CsvFieldSeparator and quotes each
 * field as AppendField decides. Numbers go through CsvNumber with the program's decimal separator,
 * so the decimal separator and the field separator never coincide. SaveChainCsv builds the whole
 * text in memory before it replaces the file.
 */
#include "output/chain_csv.h"

#include "calc/chain_columns.h"
#include "calc/limits.h"
#include "output/exported_chain.h"
#include "util/atomic_file.h"
#include "util/uStrUtils.h"

#include <array>
#include <charconv>
#include <string_view>
#include <system_error>
#include <vector>

namespace dp {

namespace {

// Rows end with CR LF whatever the platform.
constexpr std::string_view kLineEnd = "\r\n";

// The header: every column's name, in the order of the table of columns.
constexpr auto kHeader = [] {
    // Built once at compile time, with its size taken from the column table, so a column added
    // there shows up in the header.
    std::array<std::string_view, kChainColumns.size()> names{};
    for (size_t i = 0; i < names.size(); ++i) names[i] = kChainColumns[i].Name;
    return names;
}();

// A field in double quotes where it holds the separator, a quote or a line break.
void AppendField(std::string& out, std::string_view field, char separator) {
    // The special characters include the current separator, so "1,5" stays bare under ";" but is
    // quoted under ",".
    if (field.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    // Each quote inside the field is doubled: a"b becomes "a""b".
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// The broken limits in words, in the order the calculation judges them.
std::string BrokenLimits(const TLimitVerdict& v) {
    std::string text;
    // Joins only the broken limits with ", ". With power and current broken it gives those two
    // names with a comma between them; with nothing broken it gives an empty string.
    const auto add = [&](bool broken, const char* what) {
        if (!broken) return;
        if (!text.empty()) text += ", ";
        text += what;
    };
    add(v.PowerBroken, "мощность источника");
    add(v.VoltageBroken, "напряжение ДП");
    add(v.CurrentBroken, "ток источника");
    return text;
}

} // namespace

void AppendCsvRow(std::string& out, std::span<const std::string_view> fields, char separator) {
    bool first = true;
    for (const std::string_view f : fields) {
        // The separator goes before every field but the first; an empty span yields a row of CR LF
        // alone.
        if (!first) out += separator;
        first = false;
        AppendField(out, f, separator);
    }
    out += kLineEnd;
}

char CsvFieldSeparator(char decimalSeparator) {
    // A comma decimal separator would clash with commas between fields, so ";" is used then.
    return decimalSeparator == ',' ? ';' : ',';
}

std::string CsvNumber(double value, char decimalSeparator) {
    std::array<char, 40> buffer{};
    // With no format argument, to_chars writes the shortest text that reads back as the same
    // double, and that text fits well within 40 characters. If the call fails, the text is empty.
    const std::to_chars_result r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), r.ec == std::errc() ? r.ptr : buffer.data());
    // Only the point is swapped: 0.1 with ',' becomes "0,1", and an exponent such as "e-07" is
    // left as it is.
    for (char& c : text)
        if (c == '.') c = decimalSeparator;
    return text;
}

std::string ChainCsv(const TChainInputs& inputs, const TResults& results) {
    const char point = DecimalSeparator();
    const char separator = CsvFieldSeparator(point);
    std::string out;
    // An estimate of the size: a fixed part for the mark and header plus about 256 characters per
    // regenerator, so the string rarely has to grow.
    out.reserve(512 + 256 * inputs.Regs.size());
    out += kCsvByteOrderMark;
    AppendCsvRow(out, std::vector<std::string_view>(kHeader.begin(), kHeader.end()), separator);

    const auto number = [&](double v) { return CsvNumber(v, point); };
    // With no verdict, a default-constructed one feeds both the yes/no column and the list of
    // broken limits.
    const TLimitVerdict verdict = results.Verdict.value_or(TLimitVerdict{});
    // The source's columns are the same on every row.
    const std::array<std::string, 8> source = {
        std::to_string(inputs.U_RP),
        number(results.U_Calc),
        number(ToMilli(results.SupplyCurrent)),
        std::to_string(results.SupplyPower.value_or(0)),
        std::to_string(PowerLimit(inputs.Is75W)),
        std::to_string(ChokeNominalOhms(inputs.Choke)),
        verdict.Any() ? "нет" : "да",
        BrokenLimits(verdict),
    };
    for (size_t i = 0; i < inputs.Regs.size(); ++i) {
        const TRegInputs& in = inputs.Regs[i];
        // at() throws std::out_of_range when the results hold fewer regenerators than the inputs.
        const TRegResult& r = results.Regs.at(i);
        const std::array<std::string, 10> own = {
            std::to_string(i + 1),   std::to_string(in.RR),   in.RR_ENT ? kSetByOhms : kSetByLineWords,
            number(in.RR_LEN),       number(in.RR_DIA),       number(in.RL_P),
            number(r.RL_U),          number(ToMilli(r.RL_I)), number(r.RR_U),
            number(ToMilli(r.RR_I)),
        };
        // The views point into own and source, which both outlive the AppendCsvRow call; a
        // regenerator's own fields come first, then the eight source fields.
        std::array<std::string_view, own.size() + source.size()> fields;
        size_t k = 0;
        for (const std::string& f : own) fields[k++] = f;
        for (const std::string& f : source) fields[k++] = f;
        AppendCsvRow(out, fields, separator);
    }
    return out;
}

bool SaveChainCsv(const std::string& path, const TChainInputs& inputs, const TResults& results, int* error) {
    return ReplaceFileAtomically(path, ChainCsv(inputs, results), error);
}

} // namespace dp
