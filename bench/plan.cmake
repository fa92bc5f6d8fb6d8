# The feeding plan of long lines: realistic surveys and a line of light regenerators, one way and both
# ways, at several highest voltages; and the 200-section survey of the examples.
add_executable(bench_plan ${CMAKE_CURRENT_LIST_DIR}/plan_bench.cpp)
target_link_libraries(bench_plan PRIVATE dp_calc benchmark::benchmark)
dp_expose_folder(bench_plan PRIVATE tests/support)
