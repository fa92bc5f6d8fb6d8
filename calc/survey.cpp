/*
 * Reads a table of sections into a TSurveyRead, a piece at a time. Feed joins each piece to the
 * unread tail kept in Pending, skips a byte-order mark once, and passes the text to TState::Scan.
 * Scan reads the header first, then each complete row. The header fixes the encoding, the
 * separator and which field feeds which column. ReadRow turns a row's trimmed fields into a
 * TLineSection and checks that the source's values agree across rows. Any fault but TooMany stops
 * all reading, while TooMany only goes on counting rows. Take, called after the final piece, turns
 * a missing header or no sections into faults and empties the survey whenever a fault is set.
 */
#include "calc/survey.h"

#include "calc/chain_columns.h"
#include "calc/limits.h"
#include "util/delimited_text.h"
#include "util/text_encoding.h"
#include "util/uStrUtils.h"

#include <array>

namespace dp {

namespace {

// One slot per chain column in the arrays of TState; Index gives a column's slot.
constexpr size_t kColumns = kChainColumns.size();

constexpr size_t Index(TChainColumn c) {
    return static_cast<size_t>(c);
}

// An empty field also counts as blank; space and tab are the only characters that Trimmed strips.
bool IsBlankText(std::string_view t) {
    return t.find_first_not_of(" \t") == std::string_view::npos;
}

// Example: "  12 \t" gives "12". Once begin is found, find_last_not_of cannot return npos, so the
// length is at least 1.
std::string_view Trimmed(std::string_view t) {
    const size_t begin = t.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    return t.substr(begin, t.find_last_not_of(" \t") - begin + 1);
}

// The columns whose values are read.
bool IsRead(TChainColumn c) {
    const TColumnRole role = ChainColumn(c).Role;
    return role == TColumnRole::SectionInput || role == TColumnRole::SourceInput;
}

// Guillemets quote every name and text in this file's messages.
std::string Quoted(std::string_view text) {
    return "«" + std::string(text) + "»";
}

} // namespace

// Everything that must outlive one Feed call: the result being built, the header's map, the tail
// of an unfinished row, and the counters.
struct TSurveyParser::TState {
    TSurveyRead Read;
    bool Started = false; // the start of the text seen: its byte-order mark skipped
    bool HeaderRead = false;
    bool Windows1251 = false;
    char Separator = ',';
    std::vector<int> ColumnOf;                    // a field's column (index into kChainColumns), or -1
    std::array<bool, kColumns> Present{};         // the first row names the column
    std::array<std::string, kColumns> HeaderName; // and so names it
    std::string Pending;                          // the start of a row that a piece ended in
    // Blank rows are counted too, so a reported row number matches the row's place in the file.
    int64_t Row = 0;                              // rows of the table read, the first one included
    int64_t Sections = 0;                         // rows of sections, also those beyond a line's end
    // The fields of the row being read.
    std::array<std::string, kColumns> Field;
    std::array<bool, kColumns> Given{};
    bool AnyText = false;
    // The rows that first gave the source's values.
    std::array<int64_t, kColumns> SourceRow{};

    // TooMany is left out so that scanning goes on to count the sections the table holds.
    bool Refused() const { return Read.Fault != TSurveyFault::None && Read.Fault != TSurveyFault::TooMany; }

    // The encoding is decided once, from the first row, and then applied to every field.
    std::string Utf8(std::string_view text) const {
        return Windows1251 ? Windows1251ToUtf8(text) : std::string(text);
    }

    // Messages name a column as the header spelled it; a column absent from the header gets its
    // canonical name.
    std::string NameOf(TChainColumn c) const {
        return Present[Index(c)] ? HeaderName[Index(c)] : std::string(ChainColumn(c).Name);
    }

    // Refuses the row being read for the field of column c.
    void RefuseField(TChainColumn c, std::string reason) {
        Read.Fault = TSurveyFault::BadRow;
        Read.Row = Row;
        Read.Column = NameOf(c);
        Read.Text = Given[Index(c)] ? Utf8(Field[Index(c)]) : std::string();
        Read.Reason = std::move(reason);
    }

    size_t Scan(std::string_view text, bool final);
    size_t ReadHeader(std::string_view text, bool final);
    void ReadRow();
    template <class T> bool Agrees(TChainColumn c, std::optional<T>& kept, T value);
};

// The probe with ',' only finds where the first row ends. Returning 0 consumes nothing, and Feed
// keeps the text pending until a later piece completes the row.
size_t TSurveyParser::TState::ReadHeader(std::string_view text, bool final) {
    // The first row whole, under whatever separator: then the separator that makes names of its fields.
    TDelimitedScanner<char> probe(text, ',', final);
    if (probe.Skip() != TDelimitedScanner<char>::TStep::Row) return 0;
    const std::string_view first = text.substr(0, probe.Offset());
    if (first.find('\0') != std::string_view::npos) {
        Read.Fault = TSurveyFault::Utf16; // UTF-16 without its byte-order mark
        return 0;
    }
    // Only the first row is judged; a later row in the other encoding is still converted the same
    // way.
    Windows1251 = !IsUtf8(first);
    // Each candidate field is converted before lookup, so names saved in Windows-1251 are also
    // recognised when choosing the separator.
    Separator = GuessFieldSeparator<char>(
        first, [&](std::string_view f) { return FindChainColumn(Utf8(f)).has_value(); }, ',');

    TDelimitedScanner<char> header(text, Separator, final);
    std::vector<std::string> names;
    std::string duplicate;
    std::vector<std::string>& unknown = Read.Survey.Unknown;
    // Every field pushes one ColumnOf entry, so ColumnOf[j] belongs to field j. Blank names are
    // neither listed nor mapped. The first use of a column wins, and only the first repeated name
    // is kept for the message.
    const auto step = header.Next([&](int, std::string_view f) {
        ColumnOf.push_back(-1);
        const std::string name = Utf8(Trimmed(f));
        if (name.empty()) return;
        names.push_back(name);
        const std::optional<TChainColumn> c = FindChainColumn(name);
        if (!c) {
            unknown.push_back(name);
            return;
        }
        if (Present[Index(*c)]) {
            if (duplicate.empty()) duplicate = name;
            return;
        }
        Present[Index(*c)] = true;
        HeaderName[Index(*c)] = name;
        if (IsRead(*c)) ColumnOf.back() = static_cast<int>(Index(*c));
    });
    // The row did not end under the chosen separator. The partial map is undone so the next
    // attempt, with more text, starts clean.
    if (step != TDelimitedScanner<char>::TStep::Row) {
        ColumnOf.clear();
        unknown.clear();
        Present = {};
        return 0;
    }
    // The header is row 1, so the first data row is reported as row 2.
    HeaderRead = true;
    Row = 1;
    const auto present = [&](TChainColumn c) { return Present[Index(c)]; };
    bool anyRead = false;
    for (const TChainColumnName& c : kChainColumns)
        anyRead = anyRead || (present(c.Column) && IsRead(c.Column));
    if (!duplicate.empty()) {
        Read.Fault = TSurveyFault::DuplicateColumn;
        Read.Column = duplicate;
    } else if (!anyRead) {
        Read.Fault = TSurveyFault::NoColumns;
        Read.Names = std::move(names);
    } else if (!present(TChainColumn::Resistance) &&
               !(present(TChainColumn::Length) && present(TChainColumn::Diameter))) {
        Read.Fault = TSurveyFault::NoSectionColumns;
        Read.Names = std::move(names);
    } else if (!present(TChainColumn::Power)) {
        Read.Fault = TSurveyFault::NoPowerColumn;
        Read.Names = std::move(names);
    }
    return header.Offset();
}

// Only rows that give the value are checked. The first one stores the value and its row; any
// later, different value is refused, citing that row.
template <class T> bool TSurveyParser::TState::Agrees(TChainColumn c, std::optional<T>& kept, T value) {
    if (!kept) {
        kept = value;
        SourceRow[Index(c)] = Row;
        return true;
    }
    if (*kept == value) return true;
    RefuseField(c, "не то же, что в строке " + std::to_string(SourceRow[Index(c)]) +
                       ": у линии один источник на все строки");
    return false;
}

// Fields are parsed in a fixed order before any is used, so the first bad field in that order is
// the one reported. Source values are handled next, and the section's resistance last.
void TSurveyParser::TState::ReadRow() {
    const auto given = [&](TChainColumn c) { return Given[Index(c)]; };
    const auto text = [&](TChainColumn c) -> const std::string& { return Field[Index(c)]; };
    // A blank field leaves the optional empty and is no fault; only text that does not parse is
    // refused.
    const auto integer = [&](TChainColumn c, std::optional<int32_t>& value) {
        int32_t v = 0;
        if (!given(c)) return true;
        if (!TryStrToInt(text(c), v)) {
            RefuseField(c, "не целое число");
            return false;
        }
        value = v;
        return true;
    };
    // TryStrToFloatAnySeparator accepts either decimal separator.
    const auto real = [&](TChainColumn c, std::optional<double>& value) {
        double v = 0;
        if (!given(c)) return true;
        if (!TryStrToFloatAnySeparator(text(c), v)) {
            RefuseField(c, "не число");
            return false;
        }
        value = v;
        return true;
    };

    std::optional<int32_t> resistance, supply, rating, chokeOhms;
    std::optional<double> length, diameter, power;
    std::optional<bool> entered;
    if (!integer(TChainColumn::Resistance, resistance)) return;
    // entered is true for "in ohms" and false for "by length and diameter"; any other text refuses
    // the row.
    if (given(TChainColumn::SetBy)) {
        entered = ParseSetByWords(Utf8(text(TChainColumn::SetBy)));
        if (!entered)
            return RefuseField(TChainColumn::SetBy,
                               "ожидается " + Quoted(kSetByOhms) + " или " + Quoted(kSetByLineWords));
    }
    if (!real(TChainColumn::Length, length) || !real(TChainColumn::Diameter, diameter) ||
        !real(TChainColumn::Power, power) || !integer(TChainColumn::SupplyVoltage, supply) ||
        !integer(TChainColumn::Rating, rating) || !integer(TChainColumn::Choke, chokeOhms))
        return;
    TSurvey& survey = Read.Survey;
    if (supply && !Agrees(TChainColumn::SupplyVoltage, survey.U_RP, *supply)) return;
    if (rating) {
        // The rating must equal one of the two power limits, and it is kept as whether it equals
        // PowerLimit(true).
        if (*rating != PowerLimit(true) && *rating != PowerLimit(false))
            return RefuseField(TChainColumn::Rating, "ожидается " + std::to_string(PowerLimit(true)) +
                                                         " или " + std::to_string(PowerLimit(false)));
        if (!Agrees(TChainColumn::Rating, survey.Is75W, *rating == PowerLimit(true))) return;
    }
    if (chokeOhms) {
        const std::optional<TChoke> choke = ChokeOfNominalOhms(*chokeOhms);
        if (!choke) return RefuseField(TChainColumn::Choke, "ожидается 24, 16, 6 или 0");
        if (!Agrees(TChainColumn::Choke, survey.Choke, *choke)) return;
    }

    TLineSection section;
    TRegInputs& r = section.Reg;
    if (length) {
        r.RR_LEN = *length;
        section.LengthKnown = true;
    }
    if (diameter) r.RR_DIA = *diameter;
    // Without a SetBy column, a given resistance counts as entered. Example: SetBy "по длине и
    // диаметру", resistance 470, diameter 0 gives RR 470 with RR_ENT false, and nothing is
    // computed.
    if (entered.value_or(resistance.has_value())) {
        if (!resistance)
            return RefuseField(TChainColumn::Resistance,
                               "нет сопротивления участка, а оно задано " + std::string(kSetByOhms));
        r.RR = *resistance;
        r.RR_ENT = true;
    } else {
        r.RR_ENT = false;
        if (resistance) {
            r.RR = *resistance; // the resistance the chain was calculated with
        } else if (!length && !diameter) {
            return RefuseField(TChainColumn::Resistance, "нет ни сопротивления участка, ни длины и диаметра");
        } else if (!length || !diameter) {
            return RefuseField(length ? TChainColumn::Diameter : TChainColumn::Length,
                               "сопротивление участка не из чего вычислить: нужны и длина, и диаметр");
        } else {
            std::string reason;
            const std::optional<int32_t> computed = SectionResistance(*length, *diameter, reason);
            // A failed computation is blamed on Diameter when it is exactly 0, and on Length
            // otherwise.
            if (!computed)
                return RefuseField(*diameter == 0.0 ? TChainColumn::Diameter : TChainColumn::Length, reason);
            r.RR = *computed;
        }
    }
    // The power is checked last, so a row missing both resistance and power is reported for the
    // resistance.
    if (!power) return RefuseField(TChainColumn::Power, "нет мощности регенератора");
    r.RL_P = *power;
    survey.Line.Sections.push_back(section);
}

// Returns the bytes consumed, the header's included. Fields beyond the header's width are ignored
// but still count toward AnyText.
size_t TSurveyParser::TState::Scan(std::string_view text, bool final) {
    size_t offset = 0;
    if (!HeaderRead) {
        offset = ReadHeader(text, final);
        if (!HeaderRead || Refused()) return offset;
    }
    using TStep = TDelimitedScanner<char>::TStep;
    TDelimitedScanner<char> scanner(text.substr(offset), Separator, final);
    // AnyText is set by any non-blank field, read or not, so a row with text only in unread
    // columns still counts as a section.
    const auto collect = [&](int j, std::string_view f) {
        if (!AnyText && !IsBlankText(f)) AnyText = true;
        if (static_cast<size_t>(j) >= ColumnOf.size() || ColumnOf[static_cast<size_t>(j)] < 0) return;
        const auto k = static_cast<size_t>(ColumnOf[static_cast<size_t>(j)]);
        const std::string_view t = Trimmed(f);
        Given[k] = !t.empty();
        Field[k].assign(t);
    };
    const auto notice = [&](int, std::string_view f) {
        if (!AnyText && !IsBlankText(f)) AnyText = true;
    };
    for (;;) {
        // Given is reset per row, so a field missing from a short row counts as not given; the
        // stale Field text is never read without it.
        AnyText = false;
        Given = {};
        // After TooMany, fields are only checked for text and not stored.
        const TStep step = Read.Fault == TSurveyFault::TooMany ? scanner.Next(notice) : scanner.Next(collect);
        if (step != TStep::Row) break;
        ++Row;
        if (!AnyText) continue;
        ++Sections;
        if (Read.Fault == TSurveyFault::TooMany) continue;
        // With a limit of N, the (N+1)th non-blank row sets TooMany and frees the sections stored
        // so far; later rows are only counted.
        if (Sections > kMaxLineRegenerators) {
            Read.Fault = TSurveyFault::TooMany;
            std::vector<TLineSection>().swap(Read.Survey.Line.Sections); // only counted from here on
            continue;
        }
        ReadRow();
        if (Refused()) break;
    }
    return offset + scanner.Offset();
}

TSurveyParser::TSurveyParser() : state_(std::make_unique<TState>()) {}

TSurveyParser::~TSurveyParser() = default;

// Returns false once refused; the pending text is then dropped.
bool TSurveyParser::Feed(std::string_view piece, bool final) {
    TState& s = *state_;
    if (s.Refused()) return false;
    // When text is pending, the piece is appended and the joined text is scanned; otherwise the
    // piece is scanned in place, without a copy.
    const bool held = !s.Pending.empty();
    if (held) s.Pending.append(piece);
    std::string_view text = held ? std::string_view(s.Pending) : piece;
    size_t skipped = 0;
    if (!s.Started) {
        // Telling byte-order marks apart takes up to 3 bytes, so a shorter non-final start waits
        // in Pending.
        if (text.size() < 3 && !final) {
            if (!held) s.Pending.assign(piece);
            return true;
        }
        s.Started = true;
        if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
            s.Read.Fault = TSurveyFault::Utf16;
            return false;
        }
        // skipped counts the mark's bytes, so that consumed covers them as well.
        skipped = text.size() - WithoutByteOrderMark(text).size();
    }
    const size_t consumed = skipped + s.Scan(text.substr(skipped), final);
    if (s.Refused()) {
        s.Pending.clear();
        return false;
    }
    // Only the unconsumed tail is kept: erased from the front of Pending, or copied from the
    // piece.
    if (held)
        s.Pending.erase(0, consumed);
    else
        s.Pending.assign(text.substr(consumed));
    // A tail this long is a row that never ends. It is reported with the number of the row that
    // would come next.
    if (s.Pending.size() > kMaxSurveyRowBytes) {
        s.Read.Fault = TSurveyFault::LongRow;
        s.Read.Row = s.Row + 1;
        s.Pending.clear();
        return false;
    }
    return true;
}

// Call once: the result is moved out. A read without a header becomes Empty, and a header with no
// non-blank row becomes NoRows. For TooMany, Row becomes the section count. Any fault empties
// Survey, Unknown included.
TSurveyRead TSurveyParser::Take() {
    TState& s = *state_;
    TSurveyRead& read = s.Read;
    if (read.Fault == TSurveyFault::None) {
        if (!s.HeaderRead)
            read.Fault = TSurveyFault::Empty;
        else if (s.Sections == 0)
            read.Fault = TSurveyFault::NoRows;
    }
    if (read.Fault == TSurveyFault::TooMany) read.Row = s.Sections;
    if (read.Fault != TSurveyFault::None) read.Survey = TSurvey{};
    return std::move(read);
}

TSurveyRead ReadSurveyText(std::string_view text) {
    TSurveyParser parser;
    parser.Feed(text, true);
    return parser.Take();
}

// The parser never sets Missing or Unreadable; all other faults are worded from the fields that
// fault fills in.
std::string SurveyFaultReason(const TSurveyRead& read) {
    const auto names = [&] {
        std::string list;
        for (const std::string& n : read.Names) list += (list.empty() ? "" : ", ") + Quoted(n);
        return list;
    };
    const std::string needed = Quoted(ChainColumn(TChainColumn::Resistance).Name) + " или " +
                               Quoted(ChainColumn(TChainColumn::Length).Name) + " и " +
                               Quoted(ChainColumn(TChainColumn::Diameter).Name);
    switch (read.Fault) {
    case TSurveyFault::None:
        return {};
    case TSurveyFault::Missing:
        return "файл не найден";
    case TSurveyFault::Unreadable:
        return "файл не удалось прочитать";
    case TSurveyFault::Empty:
        return "файл пуст";
    case TSurveyFault::Utf16:
        return "текст в кодировке UTF-16; сохраните таблицу как CSV в кодировке UTF-8";
    case TSurveyFault::NoColumns:
        if (read.Names.empty()) return "в первой строке нет названий столбцов; нужны столбцы " + needed;
        return "первая строка не называет ни одного столбца участков (в ней: " + names() +
               "); нужны столбцы " + needed + ", по желанию " + Quoted(ChainColumn(TChainColumn::Power).Name);
    case TSurveyFault::NoSectionColumns:
        return "участок не из чего задать: нужны столбцы " + needed + " (в первой строке: " + names() + ")";
    case TSurveyFault::NoPowerColumn:
        return "нет столбца мощности регенераторов: нужен столбец " +
               Quoted(ChainColumn(TChainColumn::Power).Name) + " (в первой строке: " + names() + ")";
    case TSurveyFault::DuplicateColumn:
        return "столбец " + Quoted(read.Column) + " назван дважды";
    case TSurveyFault::NoRows:
        return "под строкой названий нет ни одной строки участка";
    case TSurveyFault::BadRow:
        return "строка " + std::to_string(read.Row) + ", столбец " + Quoted(read.Column) + ": " +
               (read.Text.empty() ? std::string("пусто") : Quoted(read.Text)) + " — " + read.Reason;
    case TSurveyFault::TooMany:
        return "в таблице " + std::to_string(read.Row) + " участков, а в линии их может быть не больше " +
               std::to_string(kMaxLineRegenerators);
    case TSurveyFault::LongRow:
        // The shift turns the byte limit into megabytes: 1 << 20 gives 1.
        return "строка " + std::to_string(read.Row) + " длиннее " + std::to_string(kMaxSurveyRowBytes >> 20) +
               " МБ: это не таблица участков";
    }
    return {};
}

// Source values missing from the survey come from present. The sections' inputs are copied in line
// order.
std::optional<TChainInputs> ChainOfSurvey(const TSurvey& survey, const TChainInputs& present) {
    const std::vector<TLineSection>& sections = survey.Line.Sections;
    if (sections.empty() || sections.size() > static_cast<size_t>(MaxRegs)) return std::nullopt;
    TChainInputs chain;
    chain.U_RP = survey.U_RP.value_or(present.U_RP);
    chain.Is75W = survey.Is75W.value_or(present.Is75W);
    chain.Choke = survey.Choke.value_or(present.Choke);
    chain.Regs.reserve(sections.size());
    for (const TLineSection& s : sections) chain.Regs.push_back(s.Reg);
    return chain;
}

} // namespace dp
