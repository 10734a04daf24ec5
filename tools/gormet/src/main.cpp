#include "gormet/gormet.h"
#include "outlook/consolesink.h"

int main() {
  outlook::installconsolesink();
  return gormet::run();
}
