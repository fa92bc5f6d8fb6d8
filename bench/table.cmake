# The chain table: opening it over 200 regenerators, a paste of 200 x 3 cells with its recalculation, and
# a paste of a million rows (refused whole) with the memory it takes.
if(DP_GUI)
    add_executable(bench_table ${CMAKE_CURRENT_LIST_DIR}/table_bench.cpp)
    target_link_libraries(bench_table PRIVATE dp_app dp_table benchmark::benchmark)
    dp_expose_folder(bench_table PRIVATE bench)
endif()
