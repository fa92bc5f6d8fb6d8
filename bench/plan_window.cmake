# The plan window over a line of 10,000 regenerators: opened and painted while its search begins, and
# opened up to its plan shown (the search itself replaced by the plan found once beforehand).
if(DP_GUI)
    add_executable(bench_plan_window ${CMAKE_CURRENT_LIST_DIR}/plan_window_bench.cpp)
    target_link_libraries(bench_plan_window PRIVATE dp_plan benchmark::benchmark)
    dp_expose_folder(bench_plan_window PRIVATE tests/support)
endif()
