# zendral_library(<name> DEPS <libs...> [PRIVATE_DEPS ...] [TEST_DEPS ...] [TEST_WRAPPER cmd...]
#                 [TEST_SHARDS n] [TEST_GROUPS <group>=<filter>...]
#                 [PCH <header>...] [TEST_PCH <header>...])
# TEST_WRAPPER runs the test binary through a command (the virtual-display wrapper for
# tests that open windows). TEST_SHARDS splits the test executable into that many
# CTest tests, each running one share of its cases. TEST_GROUPS runs the cases a
# GoogleTest filter (positive patterns only) selects as one CTest test of their
# own, <name>_<group>, and leaves them out of the shards: cases that share what
# they read or build once per process then share it. PCH names the headers, in
# angle brackets, that the library's sources read precompiled; TEST_PCH those
# its test program reads precompiled besides the test framework's and the
# standard library's (see zendral_precompile).
# One library per folder: headers in include/<name>/, sources in src/, tests in tests/.

option(ZENDRAL_UNITY "Compile each library's sources in batches: much faster full builds" OFF)
# Sources per batch. Each batch compiles once the templates its sources share
# (the JSON library, the test framework's assertions, the drawing's containers
# and visitors); under the sanitizers that code generation, not parsing, is
# most of a batch's cost, so larger batches build faster: the engine library's
# 32 first sources take 45 s in one batch and 61 s in two of sixteen. Test
# programs batch twice as many: their sources are compiled without
# optimisation, so the templates and headers they share are a larger part of
# each batch. With batches of 32 and 64 (and the collector setting of the
# sanitizer build) a full sanitizer build takes 2,950 compile job-seconds
# where batches of 16 and 32 took 4,050; an engine test batch then needs
# 5.2 GB, which the test batches' job pool below allows for. Plain variables,
# not cache entries, so that every build folder batches the same way and
# shares the compiler cache.
set(ZENDRAL_UNITY_BATCH 32)
set(ZENDRAL_UNITY_TEST_BATCH 64)
# Sources that define, in an anonymous namespace, a name that other sources
# define too ("apart:<name> <source>" in unity_groups.txt, one line for each
# such name) never share a batch with one another: each batch takes the next
# sources in order that share no such name with it, and a source that does
# waits for the next batch. Setting clashing sources apart rather than moving
# them to groups of their own keeps the batches full: a name that eleven test
# sources define costs no batch more than the program has anyway, where a
# group for each of them cost ten batches of one or two sources, each of
# which parses the test framework, the JSON library and the session again.
# A source that clashes with a neighbour in some other way (a macro, a using
# directive) moves to a later group of batches ("<group> <source>"), where no
# such neighbour is; "alone" compiles a source on its own. Sources not listed
# are in group 0. scripts/unity_clashes.py finds every clash of a configured
# build by parsing its batches, and records it.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/unity_groups.txt" _zendral_unity_lines REGEX "^[^#]")
# A change to the list makes the build configure again, so that the batches
# follow it.
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${CMAKE_CURRENT_LIST_DIR}/unity_groups.txt")
foreach(_line IN LISTS _zendral_unity_lines)
    if(_line MATCHES "^apart:([A-Za-z_][A-Za-z0-9_]*) +(.+)$")
        string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_2}" _key)
        list(APPEND ZENDRAL_UNITY_APART_${_key} "${CMAKE_MATCH_1}")
        continue()
    endif()
    string(REGEX MATCH "^([0-9]+|alone) +(.+)$" _ "${_line}")
    string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_2}" _key)
    set(ZENDRAL_UNITY_GROUP_${_key} "${CMAKE_MATCH_1}")
endforeach()

# The sources of a target as they are compiled: with ZENDRAL_UNITY, batches of
# sources become one generated file each that includes them. The generated
# files name their sources by paths relative to themselves, so that two
# checkouts of the tree produce the same bytes and share the compiler cache
# (CMake's own unity build writes absolute paths).
function(zendral_unity_sources target out_var)
    if(NOT ZENDRAL_UNITY)
        set(${out_var} ${ARGN} PARENT_SCOPE)
        return()
    endif()
    set(_dir "${CMAKE_CURRENT_BINARY_DIR}/unity/${target}")
    set(_result)
    set(_groups)
    foreach(_src IN LISTS ARGN)
        file(RELATIVE_PATH _from_root "${PROJECT_SOURCE_DIR}" "${_src}")
        string(MAKE_C_IDENTIFIER "${_from_root}" _key)
        set(_group 0)
        if(DEFINED ZENDRAL_UNITY_GROUP_${_key})
            set(_group ${ZENDRAL_UNITY_GROUP_${_key}})
        endif()
        if(_group STREQUAL "alone")
            list(APPEND _result "${_src}")
        else()
            list(APPEND _groups ${_group})
            list(APPEND _members_${_group} "${_src}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES _groups)
    list(SORT _groups COMPARE NATURAL)
    foreach(_group IN LISTS _groups)
        set(_batch 0)
        set(_pending ${_members_${_group}})
        while(_pending)
            # The next batch: the sources in order, skipping those that
            # define a name a source already taken defines; they wait.
            set(_content "")
            set(_count 0)
            set(_names)
            set(_waiting)
            foreach(_src IN LISTS _pending)
                file(RELATIVE_PATH _from_root "${PROJECT_SOURCE_DIR}" "${_src}")
                string(MAKE_C_IDENTIFIER "${_from_root}" _key)
                set(_fits TRUE)
                if(_count EQUAL ZENDRAL_UNITY_BATCH)
                    set(_fits FALSE)
                endif()
                foreach(_name IN LISTS ZENDRAL_UNITY_APART_${_key})
                    if(_name IN_LIST _names)
                        set(_fits FALSE)
                    endif()
                endforeach()
                if(_fits)
                    file(RELATIVE_PATH _rel "${_dir}" "${_src}")
                    string(APPEND _content "#include \"${_rel}\"\n")
                    math(EXPR _count "${_count} + 1")
                    list(APPEND _names ${ZENDRAL_UNITY_APART_${_key}})
                else()
                    list(APPEND _waiting "${_src}")
                endif()
            endforeach()
            set(_file "${_dir}/batch_${_group}_${_batch}.cpp")
            file(CONFIGURE OUTPUT "${_file}" CONTENT "${_content}" @ONLY)
            list(APPEND _result "${_file}")
            math(EXPR _batch "${_batch} + 1")
            set(_pending ${_waiting})
        endwhile()
    endforeach()
    # The originals stay in the target for editors, marked as not compiled.
    set_source_files_properties(${ARGN} PROPERTIES HEADER_FILE_ONLY ON)
    foreach(_src IN LISTS _result)
        set_source_files_properties(${_src} PROPERTIES HEADER_FILE_ONLY OFF)
    endforeach()
    set(${out_var} ${_result} ${ARGN} PARENT_SCOPE)
endfunction()

# A test batch can need over 5 GB to compile under the sanitizers (the
# engine's: 5.2 GB), so as many at once as a machine has cores can run it out
# of memory. Test batches share a pool of one job for each 6 GB of memory;
# the rest of the build still runs as wide as ninja goes.
cmake_host_system_information(RESULT _zendral_memory_mb QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR _zendral_test_jobs "${_zendral_memory_mb} / 6144")
if(_zendral_test_jobs LESS 1)
    set(_zendral_test_jobs 1)
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS zendral_test_batches=${_zendral_test_jobs})

# The sources of test programs are compiled without optimisation and without
# line tables in the sanitizer build. What the tests exercise is the
# libraries' code, which keeps -Og -g1; the tests' own code (assertions,
# fixtures, the test framework's templates) is most of the build's time, and
# -O0 -g0 compiles a test batch about a quarter faster. The test code is still
# checked by both sanitizers; its frames in a report carry function names.
#
# The inline functions and templates that the tests and the library both use
# (variants, shared pointers, containers of the library's own types) are
# compiled into both, and the linker keeps the first copy it loads: the test
# objects come first on the link line, so without more the library would call
# the tests' unoptimised copies, and its busiest paths (Lisp cells, the
# evaluator's steps) ran three to four times slower. The tested library, when
# given, is therefore loaded whole ahead of the test objects, and its own
# optimised copies are the ones kept.
function(zendral_test_compile_options target)
    if(ZENDRAL_SANITIZE)
        target_compile_options(${target} PRIVATE -O0 -g0)
        set_property(TARGET ${target} PROPERTY JOB_POOL_COMPILE zendral_test_batches)
        if(ARGC GREATER 1 AND TARGET ${ARGV1})
            get_target_property(_type ${ARGV1} TYPE)
            if(_type STREQUAL "STATIC_LIBRARY")
                target_link_options(${target} PRIVATE
                    "LINKER:--whole-archive" "$<TARGET_FILE:${ARGV1}>" "LINKER:--no-whole-archive")
            endif()
        endif()
    endif()
endfunction()

# zendral_test_data_source(<test target> <folder>)
# Gives the test program zendral_test::data_dir(), the folder of its fixture
# files, through a generated source of one function.
function(zendral_test_data_source target folder)
    string(REPLACE "\\" "\\\\" folder "${folder}")
    string(REPLACE "\"" "\\\"" folder "${folder}")
    set(_file "${CMAKE_CURRENT_BINARY_DIR}/test_data/${target}/test_data_dir.cpp")
    file(CONFIGURE OUTPUT "${_file}" CONTENT
"// Generated by the build: the fixture folder of this checkout.
namespace zendral_test {
const char* data_dir_text();
const char* data_dir_text() { return \"${folder}\"; }
} // namespace zendral_test
" @ONLY)
    target_sources(${target} PRIVATE "${_file}")
    set_source_files_properties("${_file}" PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/test_support")
endfunction()

# Precompiled headers. Every object of a test program parses the test
# framework, the JSON library and the standard library's heavy headers, and
# most objects of a library parse its own common headers: parsed once per
# program into a precompiled header, each object reads the parsed result
# instead. Most of an object's time is spent generating code, not parsing, so
# an object saves only two to four seconds while the precompiled header costs
# five to fifteen to build: measured cold, the engine library (37 objects then)
# built 7% faster, the file library's test program (9 objects) and the model
# library (6) no faster, so only programs of twelve objects or more get one.
# The headers are named in angle brackets, so the generated header that
# includes them holds no path of the checkout, and a clone at another path
# hits the compiler cache for the precompiled header and for every object
# that reads it (the launcher's cache settings are in the top-level
# CMakeLists.txt). Sources still include what they use: a build without
# ZENDRAL_PCH, and scripts/check-standalone.sh, compile them without the
# forced include.
option(ZENDRAL_PCH "Precompile the heavy headers every object of a program includes" ON)
# CMake marks its precompiled header as a system header, which would silence
# every warning of our own headers in it, and so hide them from the warnings
# as errors of the build: it stays an ordinary header. The outside libraries'
# headers are system headers by where they are installed.
set(CMAKE_PCH_PROLOGUE "")
set(ZENDRAL_PCH_MIN_OBJECTS 12)
set(ZENDRAL_TEST_PCH <gtest/gtest.h> <nlohmann/json.hpp> <algorithm> <cmath> <cstdint> <filesystem>
    <fstream> <functional> <limits> <map> <memory> <optional> <set> <sstream> <string> <string_view>
    <utility> <variant> <vector>)
# The libraries' sources share the standard library's heavy headers and the
# JSON library, which the base library gives every library; each library adds
# its own common headers (its PCH argument).
set(ZENDRAL_LIBRARY_PCH <nlohmann/json.hpp> <algorithm> <cmath> <cstdint> <functional> <map>
    <memory> <optional> <string> <string_view> <utility> <variant> <vector>)

# zendral_precompile(<target> <headers...>)
# Gives the target's compiled sources a precompiled header of the headers, when
# it has enough objects to pay for it. Generated sources of one function (the
# fixture folder's) skip it.
function(zendral_precompile target)
    if(NOT ZENDRAL_PCH OR NOT ARGN)
        return()
    endif()
    get_target_property(_sources ${target} SOURCES)
    set(_objects 0)
    foreach(_src IN LISTS _sources)
        get_source_file_property(_header_only "${_src}" HEADER_FILE_ONLY)
        if(_src MATCHES "\\.cpp$" AND NOT _header_only)
            math(EXPR _objects "${_objects} + 1")
        endif()
    endforeach()
    if(_objects LESS ZENDRAL_PCH_MIN_OBJECTS)
        return()
    endif()
    target_precompile_headers(${target} PRIVATE ${ARGN})
endfunction()

function(zendral_library name)
    cmake_parse_arguments(ARG "" "TEST_SHARDS" "DEPS;PRIVATE_DEPS;TEST_DEPS;TEST_WRAPPER;TEST_GROUPS;PCH;TEST_PCH"
                          ${ARGN})
    file(GLOB_RECURSE _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp")
    if(_sources)
        zendral_unity_sources(${name} _compiled ${_sources})
        add_library(${name} STATIC ${_compiled})
        # include/ is the library's face; src/ holds its machinery, headers
        # too, seen by its own sources and tests alone.
        target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include"
                                           PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
        target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
        zendral_precompile(${name} ${ARG_PCH})
    else()
        # A library of headers only, so far.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}/include")
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()

    if(ZENDRAL_TESTS AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/tests")
        file(GLOB_RECURSE _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
        if(_tests)
            set(ZENDRAL_UNITY_BATCH ${ZENDRAL_UNITY_TEST_BATCH})
            zendral_unity_sources(${name}_tests _compiled ${_tests})
            add_executable(${name}_tests ${_compiled})
            target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gtest_main)
            if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/src")
                target_include_directories(${name}_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
            endif()
            zendral_test_compile_options(${name}_tests ${name})
            zendral_precompile(${name}_tests ${ZENDRAL_TEST_PCH} ${ARG_TEST_PCH})
            # The fixture folder reaches the tests through one generated source
            # per test program, the only unit that holds the checkout's
            # absolute path; the header the tests include
            # (cmake/test_support/test_data_dir.hpp) declares it and is the
            # same in every checkout, so a clone at another path hits the
            # compiler cache for everything else.
            zendral_test_data_source(${name}_tests "${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
            zendral_add_test(${name} ${name}_tests SHARDS "${ARG_TEST_SHARDS}"
                             GROUPS ${ARG_TEST_GROUPS} WRAPPER ${ARG_TEST_WRAPPER})
        endif()
    endif()
endfunction()

# zendral_add_test(<test name> <executable target> [SHARDS n]
#                  [GROUPS <group>=<filter>...] [WRAPPER cmd...])
# Registers the executable with CTest; with several shards, as that many tests
# that each run one share of the cases (GoogleTest's sharding), so CTest runs
# them side by side. Each group is a test of its own running the cases its
# filter selects, in one process; the shards run every other case.
# Leak reports from the GL driver and the X libraries are silenced for every
# test (cmake/lsan.supp); our own leaks are not.
set(ZENDRAL_TEST_ENV "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp")

# The order CTest starts tests in: the costliest first, by the seconds that
# cmake/test_costs.txt gives each program.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/test_costs.txt" _zendral_cost_lines REGEX "^[^#]")
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${CMAKE_CURRENT_LIST_DIR}/test_costs.txt")
foreach(_line IN LISTS _zendral_cost_lines)
    if(_line MATCHES "^([^ ]+) +([0-9]+)$")
        set(ZENDRAL_TEST_COST_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    endif()
endforeach()

# zendral_test_cost(<test> <program> [<shards>])
# Gives the test its share of the program's seconds as its CTest cost.
function(zendral_test_cost test program)
    if(NOT DEFINED ZENDRAL_TEST_COST_${program})
        return()
    endif()
    set(_shards 1)
    if(ARGC GREATER 2)
        set(_shards ${ARGV2})
    endif()
    math(EXPR _cost "(${ZENDRAL_TEST_COST_${program}} + ${_shards} - 1) / ${_shards}")
    set_tests_properties(${test} PROPERTIES COST ${_cost})
endfunction()

function(zendral_add_test test target)
    cmake_parse_arguments(ARG "" "SHARDS" "GROUPS;WRAPPER" ${ARGN})
    set(_command ${ARG_WRAPPER} $<TARGET_FILE:${target}>)
    set(_grouped)
    foreach(_group IN LISTS ARG_GROUPS)
        if(NOT _group MATCHES "^([A-Za-z0-9_]+)=([^-].*)$")
            message(FATAL_ERROR "${test}: a test group is <name>=<positive filter>, not '${_group}'")
        endif()
        set(_name ${test}_${CMAKE_MATCH_1})
        add_test(NAME ${_name} COMMAND ${_command} --gtest_filter=${CMAKE_MATCH_2})
        set_tests_properties(${_name} PROPERTIES ENVIRONMENT "${ZENDRAL_TEST_ENV}")
        zendral_test_cost(${_name} ${_name})
        string(APPEND _grouped ":${CMAKE_MATCH_2}")
    endforeach()
    if(_grouped)
        # The shards run everything the groups do not.
        string(SUBSTRING "${_grouped}" 1 -1 _grouped)
        list(APPEND _command --gtest_filter=-${_grouped})
    endif()
    if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
        add_test(NAME ${test} COMMAND ${_command})
        set_tests_properties(${test} PROPERTIES ENVIRONMENT "${ZENDRAL_TEST_ENV}")
        zendral_test_cost(${test} ${test})
        return()
    endif()
    math(EXPR _last "${ARG_SHARDS} - 1")
    foreach(_i RANGE ${_last})
        add_test(NAME ${test}_${_i} COMMAND ${_command})
        set_tests_properties(${test}_${_i} PROPERTIES ENVIRONMENT
            "${ZENDRAL_TEST_ENV};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${_i}")
        zendral_test_cost(${test}_${_i} ${test} ${ARG_SHARDS})
    endforeach()
endfunction()
