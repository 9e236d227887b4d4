# Runs one fuzz target for SECONDS on a fresh copy of its seed corpus (cmake -P).
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/artifacts")
file(COPY "${SEEDS}/" DESTINATION "${WORK}/corpus")
separate_arguments(extra UNIX_COMMAND "${OPTIONS}")
execute_process(
  COMMAND "${FUZZER}" "${WORK}/corpus" -max_total_time=${SECONDS} -timeout=5
    -rss_limit_mb=2048 -print_final_stats=1 "-artifact_prefix=${WORK}/artifacts/" ${extra}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} stopped with ${result}; the input is in ${WORK}/artifacts")
endif()
