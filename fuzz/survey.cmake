# Fuzz target of the survey reader: any text read whole and in pieces gives the same answer, and a
# survey read, written again as a table of the CSV's columns, reads back the same. dp_calc is
# instrumented by numbers.cmake.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(fuzz_survey ${CMAKE_CURRENT_LIST_DIR}/survey_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/fuzz_support.h)
    target_compile_options(fuzz_survey PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
                                               -fno-omit-frame-pointer)
    target_link_options(fuzz_survey PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz_survey PRIVATE dp_calc dp_fuzz_tree)
    if(BUILD_TESTING)
        # Replays the saved corpus once: every seed must pass the target's checks.
        file(GLOB dp_survey_seeds CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/corpus/survey/*)
        add_test(NAME fuzz_survey_corpus COMMAND fuzz_survey ${dp_survey_seeds})
        set_tests_properties(fuzz_survey_corpus PROPERTIES LABELS fuzz TIMEOUT 300)
    endif()
else()
    message(WARNING "fuzz_survey needs clang; not built")
endif()
