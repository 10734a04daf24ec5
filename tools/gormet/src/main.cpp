#include "gormet/gormet.h"
#include "basin/consolesink.h"

int main() {
  errorprocess::installconsolesink();
  const int status = gormet::run();
  errorprocess::endconsoleline();
  return status;
}
