#pragma once
// A CSV file's text as a spreadsheet reads it, for the tests of the program's CSV tables.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace dp::test {

using TRows = std::vector<std::vector<std::string>>;

// The fields of every line, as a spreadsheet splits them: the separator outside double quotes, a
// doubled quote inside them stands for one; lines end with CR LF.
inline TRows ReadCsv(std::string_view text, char separator) {
    TRows rows(1);
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            rows.back().push_back(std::move(field));
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.back().push_back(std::move(field));
            field.clear();
            rows.emplace_back();
            ++i;
        } else {
            field += c;
        }
    }
    EXPECT_TRUE(field.empty() && rows.back().empty()) << "the last line ends with CR LF";
    rows.pop_back();
    return rows;
}

} // namespace dp::test
