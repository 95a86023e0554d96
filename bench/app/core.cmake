tw_bench(bench_appcore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CoreBench.cpp
  DEPS tw_appcore)
