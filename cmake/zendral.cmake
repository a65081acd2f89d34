# zendral_library(<name> DEPS <libs...> [PRIVATE_DEPS ...] [TEST_DEPS ...] [TEST_WRAPPER cmd...])
# TEST_WRAPPER runs the test binary through a command (xvfb-run for tests that open windows).
# One library per folder: headers in include/<name>/, sources in src/, tests in tests/.
function(zendral_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;TEST_WRAPPER" ${ARGN})
    file(GLOB_RECURSE _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp")
    if(_sources)
        add_library(${name} STATIC ${_sources})
        target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include")
        target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    else()
        # A library of headers only, so far.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}/include")
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()

    if(ZENDRAL_TESTS AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/tests")
        file(GLOB _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
        if(_tests)
            add_executable(${name}_tests ${_tests})
            target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gtest_main)
            target_compile_definitions(${name}_tests PRIVATE
                ZENDRAL_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
            add_test(NAME ${name} COMMAND ${ARG_TEST_WRAPPER} $<TARGET_FILE:${name}_tests>)
        endif()
    endif()
endfunction()
