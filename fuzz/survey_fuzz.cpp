// Fuzz target of the survey reader. The first byte chooses the size of the pieces the text is fed in;
// the rest is the table's text. Checks:
// - read in pieces, the text gives the very answer it gives read whole (fault, row, column, text,
//   reason, sections, the source's values);
// - a line is never longer than a line may be;
// - a survey read, written again as a table of all the CSV's input columns (semicolons, comma
//   decimals, every real in its shortest exact text), reads back to the same sections and source.
#include "calc/chain_columns.h"
#include "calc/survey.h"
#include "fuzz/fuzz_support.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using dp::fuzz::Check;

bool SameSections(const dp::TLine& a, const dp::TLine& b) {
    if (a.Sections.size() != b.Sections.size()) return false;
    for (size_t i = 0; i < a.Sections.size(); ++i)
        if (!(a.Sections[i].Reg == b.Sections[i].Reg)) return false;
    return true;
}

bool SameSource(const dp::TSurvey& a, const dp::TSurvey& b) {
    return a.U_RP == b.U_RP && a.Is75W == b.Is75W && a.Choke == b.Choke;
}

std::string Exact(double v) {
    char buffer[40];
    std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
    for (char& c : text)
        if (c == '.') c = ',';
    return text;
}

// The survey as a table of the CSV's input columns, the source's on the first row.
std::string Table(const dp::TSurvey& s) {
    using dp::TChainColumn;
    std::string text;
    for (const TChainColumn c :
         {TChainColumn::Resistance, TChainColumn::SetBy, TChainColumn::Length, TChainColumn::Diameter,
          TChainColumn::Power, TChainColumn::SupplyVoltage, TChainColumn::Rating, TChainColumn::Choke})
        text += std::string(dp::ChainColumn(c).Name) + ';';
    text += "\r\n";
    bool first = true;
    for (const dp::TLineSection& section : s.Line.Sections) {
        const dp::TRegInputs& r = section.Reg;
        text += std::to_string(r.RR) + ';' + (r.RR_ENT ? dp::kSetByOhms : dp::kSetByLineWords) + ';' +
                Exact(r.RR_LEN) + ';' + Exact(r.RR_DIA) + ';' + Exact(r.RL_P) + ';';
        if (first) {
            text += (s.U_RP ? std::to_string(*s.U_RP) : "") + ';' +
                    (s.Is75W ? (*s.Is75W ? "75" : "150") : "") + ';' +
                    (s.Choke ? std::to_string(dp::ChokeLoopOhms(*s.Choke) / 2) : "") + ';';
        } else {
            text += ";;;";
        }
        text += "\r\n";
        first = false;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 64;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    dp::fuzz::gContext.assign(text);

    const dp::TSurveyRead whole = dp::ReadSurveyText(text);
    dp::TSurveyParser parser;
    for (size_t at = 0; at < text.size(); at += piece)
        if (!parser.Feed(text.substr(at, piece), false)) break;
    parser.Feed({}, true);
    const dp::TSurveyRead pieces = parser.Take();
    Check(pieces.Fault == whole.Fault && pieces.Row == whole.Row && pieces.Column == whole.Column &&
              pieces.Text == whole.Text && pieces.Reason == whole.Reason && pieces.Names == whole.Names,
          "read in pieces, a different answer");
    Check(pieces.Survey.Line == whole.Survey.Line && SameSource(pieces.Survey, whole.Survey) &&
              pieces.Survey.Unknown == whole.Survey.Unknown,
          "read in pieces, a different survey");
    Check(whole.Survey.Line.Sections.size() <= static_cast<size_t>(dp::kMaxLineRegenerators),
          "too long a line");
    Check(!dp::SurveyFaultReason(whole).empty() == (whole.Fault != dp::TSurveyFault::None),
          "a reason without a fault");
    if (whole.Fault != dp::TSurveyFault::None) return 0;

    const dp::TSurveyRead again = dp::ReadSurveyText(Table(whole.Survey));
    Check(again.Fault == dp::TSurveyFault::None, "written again, refused");
    Check(SameSections(again.Survey.Line, whole.Survey.Line), "written again, other sections");
    Check(SameSource(again.Survey, whole.Survey), "written again, another source");
    return 0;
}
