# The design answers of chains of 200 regenerators: the feeding voltages, the nose point and the count of
# further regenerators together. The chains come from the tests' chain builder.
add_executable(bench_design ${CMAKE_CURRENT_LIST_DIR}/design_bench.cpp)
target_link_libraries(bench_design PRIVATE dp_calc benchmark::benchmark)
dp_expose_folder(bench_design PRIVATE tests/support)
