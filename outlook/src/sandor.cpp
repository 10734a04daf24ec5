// The console program Sandor: weighted quantile outlook tables of the lake
// whose directory is current, for the interval named on the command line.
#include "basin/consolesink.h"
#include "outlook/sandor_main.h"

int main(int argc, char** argv) { return errorprocess::consolemain(argc, argv, sandor_main::sandrmon_DOS); }
