#include "basin/errorprocess.h"
#include "ketlin/ketlin.h"

int main() {
  errorprocess::setsink(nullptr);  // the plain console sink
  return ketlin::run();
}
