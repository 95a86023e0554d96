tw_bench(bench_controls
  SOURCES
    bench_controls.cpp
  DEPS tw_controls)
