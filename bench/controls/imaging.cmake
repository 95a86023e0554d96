tw_bench(bench_imaging
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImagingBench.cpp
  DEPS tw_imaging)
