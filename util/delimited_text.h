#pragma once
// Tables as text: rows of fields split by a separator (tab, ";" or ","), as spreadsheets write them
// into files and onto the clipboard. A field that holds the separator, a quote or a line break is
// written between double quotes, a quote inside it doubled; rows end with CR LF, LF or CR.
//
// The scanner walks the text one row at a time and keeps nothing of the rows behind it: a table of a
// million rows costs no more memory than one row. It reads bytes (UTF-8) and UTF-16 code units alike:
// every character it looks for is ASCII. No Qt.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dp {

template <class Char> class TDelimitedScanner {
public:
    using TView = std::basic_string_view<Char>;

    enum class TStep {
        Row,        // a row was read
        End,        // no row is left
        Incomplete, // the text ends inside a row, and more text is to come: nothing was read
    };

    // final: the text is the whole table; otherwise a row that reaches the end of the text without its
    // line end is left for the next piece.
    TDelimitedScanner(TView text, Char separator, bool final = true)
        : text_(text), separator_(separator), final_(final) {}

    // Reads the next row: field(column, text) for each of its fields from column 0, the text with its
    // quotes taken off and doubled quotes made single, valid only during the call. An empty line is a
    // row of one empty field.
    template <class Field> TStep Next(Field&& field) {
        size_t end = 0, next = 0;
        const TStep step = FindRowEnd(end, next);
        if (step != TStep::Row) return step;
        int column = 0;
        size_t p = pos_;
        for (;;) {
            const size_t stop = FieldEnd(p, end);
            field(column, FieldText(p, stop));
            ++column;
            if (stop >= end) break;
            p = stop + 1;
        }
        pos_ = next;
        return TStep::Row;
    }

    // Passes over the next row without splitting it.
    TStep Skip() {
        size_t end = 0, next = 0;
        const TStep step = FindRowEnd(end, next);
        if (step == TStep::Row) pos_ = next;
        return step;
    }

    // Where the next row starts in the text.
    size_t Offset() const { return pos_; }

private:
    static constexpr Char kQuote = Char('"');
    static constexpr Char kCR = Char('\r');
    static constexpr Char kLF = Char('\n');

    // The end of the row at pos_ (its last character + 1, before the line end) and where the row after
    // it starts. A quote opens a quoted field only where a field starts.
    TStep FindRowEnd(size_t& end, size_t& next) const {
        const size_t n = text_.size();
        if (pos_ >= n) return TStep::End;
        bool quoted = false;
        bool fieldStart = true;
        for (size_t i = pos_; i < n; ++i) {
            const Char c = text_[i];
            if (quoted) {
                if (c == kQuote) {
                    if (i + 1 < n && text_[i + 1] == kQuote) {
                        ++i;
                    } else if (i + 1 >= n && !final_) {
                        return TStep::Incomplete; // a closing quote, or the first of a doubled one
                    } else {
                        quoted = false;
                    }
                }
                continue;
            }
            if (c == kQuote && fieldStart) {
                quoted = true;
                fieldStart = false;
                continue;
            }
            if (c == kLF || c == kCR) {
                end = i;
                if (c == kCR && i + 1 >= n && !final_) return TStep::Incomplete; // CR LF may be split
                next = c == kCR && i + 1 < n && text_[i + 1] == kLF ? i + 2 : i + 1;
                return TStep::Row;
            }
            fieldStart = c == separator_;
        }
        if (!final_) return TStep::Incomplete;
        end = n;
        next = n;
        return TStep::Row;
    }

    // The end of the field that starts at p (the separator after it, or rowEnd).
    size_t FieldEnd(size_t p, size_t rowEnd) const {
        bool quoted = false;
        for (size_t i = p; i < rowEnd; ++i) {
            const Char c = text_[i];
            if (quoted) {
                if (c == kQuote) {
                    if (i + 1 < rowEnd && text_[i + 1] == kQuote)
                        ++i;
                    else
                        quoted = false;
                }
            } else if (c == kQuote && i == p) {
                quoted = true;
            } else if (c == separator_) {
                return i;
            }
        }
        return rowEnd;
    }

    // The text of the field [p, stop): an unquoted field as it stands; a quoted one without its quotes,
    // doubled quotes single, and whatever follows the closing quote kept.
    TView FieldText(size_t p, size_t stop) {
        if (p >= stop || text_[p] != kQuote) return text_.substr(p, stop - p);
        unquoted_.clear();
        bool quoted = true;
        for (size_t i = p + 1; i < stop; ++i) {
            const Char c = text_[i];
            if (quoted && c == kQuote) {
                if (i + 1 < stop && text_[i + 1] == kQuote) {
                    unquoted_ += kQuote;
                    ++i;
                } else {
                    quoted = false;
                }
                continue;
            }
            unquoted_ += c;
        }
        return unquoted_;
    }

    TView text_;
    Char separator_;
    bool final_;
    size_t pos_ = 0;
    std::basic_string<Char> unquoted_; // the last quoted field, without its quotes
};

// The text without a leading byte-order mark (UTF-8 EF BB BF, or U+FEFF in UTF-16).
inline std::string_view WithoutByteOrderMark(std::string_view text) {
    return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}
inline std::u16string_view WithoutByteOrderMark(std::u16string_view text) {
    return !text.empty() && text.front() == u'\xFEFF' ? text.substr(1) : text;
}

// The field separator of a table whose first row names its columns: of tab, ";" and ",", the one under
// which most fields of the first row are names (isName(text)), and of those the one that splits it
// into most fields; when no field is a name under any of them, a tab where the row holds one, else
// ";" where it holds one, else fallback.
template <class Char, class IsName>
Char GuessFieldSeparator(std::basic_string_view<Char> text, IsName&& isName, Char fallback) {
    // Names are looked for among the first fields only: a row of a million fields is no header.
    constexpr int kLookedAt = 256;
    const Char candidates[] = {Char('\t'), Char(';'), Char(',')};
    Char best = 0;
    int bestNames = 0, bestFields = 0;
    bool holds[3] = {false, false, false};
    for (int k = 0; k < 3; ++k) {
        TDelimitedScanner<Char> scanner(text, candidates[k]);
        int names = 0, fields = 0;
        scanner.Next([&](int, std::basic_string_view<Char> field) {
            ++fields;
            if (fields <= kLookedAt && isName(field)) ++names;
        });
        holds[k] = fields > 1;
        if (names > bestNames || (names > 0 && names == bestNames && fields > bestFields)) {
            bestNames = names;
            bestFields = fields;
            best = candidates[k];
        }
    }
    if (bestNames > 0) return best;
    if (holds[0]) return candidates[0];
    if (holds[1]) return candidates[1];
    return fallback;
}

} // namespace dp
