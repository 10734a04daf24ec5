// The console program Brevik: October-December outlook tables of the lake
// whose directory is current, reporting its progress on the console.
#include "basin/consolesink.h"
#include "outlook/brevik_main.h"

int main(int argc, char** argv) { return errorprocess::consolemain(argc, argv, brevik_main::brevik_dos); }
