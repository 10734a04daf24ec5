// The painting threads made at the start: Qt's raster painting hands its
// larger fills to the global thread pool and waits for them, so a pool
// thread that the system cannot make any more would keep a painting waiting
// for ever. Once the threads are made at the start, painting needs no new
// one: in a process whose address space leaves no room for another
// thread's stack, a large fill still ends.
#include "addressspace.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

#include "testsupport/inchild.h"

namespace {

// The address space the process holds now, in bytes.
rlim_t held() {
  long pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// Makes the painting threads, bounds the address space to leave no room
// for another thread's stack, paints, and ends the process: 0 and
// "painted" once every painting ended; 2 when the threads could not be
// made; SIGALRM when a painting waited.
[[noreturn]] void paintunderlimit() {
  ::alarm(30);
  if (!tarv::StartPaintingThreads()) std::_Exit(2);
  QImage image(1600, 1600, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  // Room for the painting's own buffers, none for an 8 MB stack.
  const rlimit bound{held() + (rlim_t{4} << 20), RLIM_INFINITY};
  ::setrlimit(RLIMIT_AS, &bound);
  for (int i = 0; i < 8; ++i) {
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(10 * i, 20, 30, 128));
  }
  std::fputs("painted\n", stderr);
  std::_Exit(0);
}

TEST(AddressSpace, PaintingNeedsNoThreadMadeAfterTheStart) {
  if (!testsupport::allocationfailurethrows()) GTEST_SKIP() << "a sanitizer's runtime needs an unbounded address space";
  // In a process of its own (the test program started again for it), whose
  // thread pool nothing has used before.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(paintunderlimit(), testing::ExitedWithCode(0), "painted");
}

}  // namespace
