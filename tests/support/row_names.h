#pragma once
// The names of the rows of table tests (TEST_P). A row is a struct that names itself in a field
// `name` (or `Name`); that name prints the row in gtest's messages ("where GetParam() = U370_One") and
// names the instantiated tests, also the rows of a Combine, joined by "_":
//
//     using dp::test::PrintTo; // in the namespace of the rows: gtest finds it there
//     INSTANTIATE_TEST_SUITE_P(Examples, WorkedExampleTest, ::testing::ValuesIn(kRows),
//     dp::test::RowNames());
#include <gtest/gtest.h>

#include <concepts>
#include <cstddef>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>

namespace dp::test {

template <class Row>
concept NamedRow = requires(const Row& row) {
    { row.name } -> std::convertible_to<std::string>;
}
|| requires(const Row& row) {
    { row.Name } -> std::convertible_to<std::string>;
};

template <NamedRow Row> std::string RowName(const Row& row) {
    if constexpr (requires { row.Name; })
        return std::string(row.Name);
    else
        return std::string(row.name);
}

// Prints a row by its name. More constrained than gtest's own printer, so it wins wherever it is found.
template <NamedRow Row> void PrintTo(const Row& row, std::ostream* os) {
    *os << RowName(row);
}

// The name generator of INSTANTIATE_TEST_SUITE_P for named rows and for tuples of them.
struct RowNames {
    template <NamedRow Row> std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return RowName(info.param);
    }
    template <NamedRow... Rows>
    std::string operator()(const ::testing::TestParamInfo<std::tuple<Rows...>>& info) const {
        return Join(info.param, std::index_sequence_for<Rows...>());
    }

private:
    template <class Tuple, std::size_t... I>
    static std::string Join(const Tuple& rows, std::index_sequence<I...>) {
        std::string name;
        ((name += (I == 0 ? "" : "_") + RowName(std::get<I>(rows))), ...);
        return name;
    }
};

} // namespace dp::test
