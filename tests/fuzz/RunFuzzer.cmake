# Runs one libFuzzer harness for SECONDS from a fresh copy of its seeds.
#   -DFUZZER=harness -DSEEDS=seeds/NAME -DWORK=folder -DSECONDS=n
# Writes WORK/summary.txt ("NAME: N runs in T s"); fails on any finding, naming its file.
foreach(var FUZZER SEEDS WORK SECONDS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunFuzzer: ${var} is not set")
  endif()
endforeach()
get_filename_component(name ${SEEDS} NAME)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
file(GLOB seeds ${SEEDS}/*)
file(COPY ${seeds} DESTINATION ${WORK}/corpus)
execute_process(COMMAND ${FUZZER} -max_total_time=${SECONDS} -max_len=8192 -print_final_stats=1
                        -artifact_prefix=${WORK}/ ${WORK}/corpus
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE log)
string(REGEX MATCH "stat::number_of_executed_units: *([0-9]+)" runs "${log}")
set(runs ${CMAKE_MATCH_1})
string(REGEX MATCH "Done [0-9]+ runs in ([0-9]+) second" done "${log}")
set(seconds ${CMAKE_MATCH_1})
file(WRITE ${WORK}/summary.txt "fuzz ${name}: ${runs} runs in ${seconds} s\n")
if(NOT rc EQUAL 0)
  file(GLOB findings ${WORK}/crash-* ${WORK}/leak-* ${WORK}/timeout-* ${WORK}/oom-*)
  string(LENGTH "${log}" length)
  math(EXPR from "${length} - 6000")
  if(from LESS 0)
    set(from 0)
  endif()
  string(SUBSTRING "${log}" ${from} -1 tail)
  message(FATAL_ERROR "${tail}\nfuzz ${name}: a finding (exit ${rc}): ${findings}\n"
                      "Replay it with ${FUZZER} FILE; once mended, add the file to ${SEEDS}/.")
endif()
message(STATUS "fuzz ${name}: ${runs} runs in ${seconds} s, nothing found")
