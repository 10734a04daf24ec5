#include "basin/errorprocess.h"
#include "basin/fileio.h"
#include "ketlin/ketlin.h"

int main() {
  basin::nosignalatfilesizelimit();
  errorprocess::setsink(nullptr);  // the plain console sink
  return ketlin::run();
}
