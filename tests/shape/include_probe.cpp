// One include in one floor's include context (cmake/ShapeProbes.cmake): scripts/check-shape
// builds each probe and wants the allowed ones to compile and the others to miss the file.
#include SKYVALE_PROBE_INCLUDE // NOLINT

int skyvaleIncludeProbe() { return 0; }
