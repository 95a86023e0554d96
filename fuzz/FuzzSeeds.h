#pragma once
// The seed inputs of a fuzz target: a few small valid inputs made by the
// program's own writers (by hand only for text a person or a web site
// writes), so that a plain run starts past the headers. Every target defines
// twFuzzSeeds(); before the run, the first corpus folder named on the command
// line receives them when it is missing or empty (FuzzSeeds.cpp).
#include <cstddef>
#include <string>
#include <vector>

std::vector<std::string> twFuzzSeeds();

// The longest input a target reads (0: any length). A target that turns
// longer ones away defines it: the run is given it as -max_len unless the
// command line names one, so that no run is spent on inputs the target
// leaves alone. FuzzSeeds.cpp holds the default.
size_t twFuzzMaxLen();
