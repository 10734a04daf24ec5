#include "gormet/gormet.h"
#include "basin/consolesink.h"

int main() {
  errorprocess::installconsolesink();
  return gormet::run();
}
