# Survey files of a whole line (10,000 sections) read from the disk and from memory, with the memory the
# reading takes.
if(DP_GUI)
    add_executable(bench_survey ${CMAKE_CURRENT_LIST_DIR}/survey_bench.cpp)
    target_link_libraries(bench_survey PRIVATE dp_settings benchmark::benchmark)
    dp_expose_folder(bench_survey PRIVATE bench)
endif()
