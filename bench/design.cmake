# The design answers: of chains of 200 regenerators together, and each alone on the slowest chains found
# (by hand and by search_worst_design). The chains come from the tests' chain builder.
add_executable(bench_design ${CMAKE_CURRENT_LIST_DIR}/design_bench.cpp)
target_link_libraries(bench_design PRIVATE dp_calc benchmark::benchmark)
dp_expose_folder(bench_design PRIVATE tests/support)
dp_expose_folder(bench_design PRIVATE bench)
# A search tool (not a benchmark) for the chains on which each design answer takes longest:
# search_worst_design [seconds] [first seed].
add_executable(search_worst_design ${CMAKE_CURRENT_LIST_DIR}/design_worst_search.cpp)
target_link_libraries(search_worst_design PRIVATE dp_calc)
dp_expose_folder(search_worst_design PRIVATE tests/support)
dp_expose_folder(search_worst_design PRIVATE bench)
