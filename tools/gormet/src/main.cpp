/*
 * Runs gormet with a console sink installed and returns its status as the exit code.
 */
#include "gormet/gormet.h"
#include "basin/consolesink.h"
#include "basin/fileio.h"

int main() {
  basin::nosignalatfilesizelimit();
  errorprocess::installconsolesink();
  const int status = gormet::run();
  errorprocess::endconsoleline();
  return status;
}
