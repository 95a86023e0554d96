tw_bench(bench_shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShellBench.cpp
  DEPS tw_app)
target_compile_definitions(bench_shell PRIVATE TW_PROGRAM_DIR="${TW_OUTPUT_DIR}")
