# The CSV table and the PDF report of a chain of 200 regenerators (the report with its design answers).
if(DP_GUI)
    add_executable(bench_report ${CMAKE_CURRENT_LIST_DIR}/report_bench.cpp)
    target_link_libraries(bench_report PRIVATE dp_output benchmark::benchmark)
    dp_expose_folder(bench_report PRIVATE tests/output)
endif()
