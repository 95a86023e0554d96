// Compiles nothing: the target exists to build a shared precompiled header.
