#include "addressspace.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "qtext.h"
#include "tarv/runtime/dialogs.h"
#include "tarv/shell/addressspace.h"

namespace tarv {

namespace {

// How long the pool's threads may take to start: a thread the system makes
// runs at once; one it refused never does.
constexpr int StartWaitMs = 10000;

void tell(const std::string& text, bool shown) {
  std::cerr << "tarv: " << text << std::endl;
  if (shown) QMessageBox::critical(nullptr, QStringLiteral("Tarv"), qs(text));
}

}  // namespace

bool StartPaintingThreads() {
  QThreadPool* pool = QThreadPool::globalInstance();
  const int n = std::clamp(pool->maxThreadCount(), 1, MaxPaintingThreads);
  pool->setMaxThreadCount(n);
  pool->setExpiryTimeout(-1);
  // Each task holds its thread until all have started, so that each runs on
  // a thread of its own; the semaphores outlive a refusal.
  struct Gate {
    QSemaphore started;
    QSemaphore go;
  };
  const auto gate = std::make_shared<Gate>();
  for (int i = 0; i < n; ++i) {
    pool->start([gate] {
      gate->started.release();
      gate->go.acquire();
    });
  }
  const bool all = gate->started.tryAcquire(n, StartWaitMs);
  gate->go.release(n);
  return all;
}

bool RoomToRun() {
  const bool person = !noninteractive() && QGuiApplication::platformName() != QLatin1String("offscreen") &&
                      QGuiApplication::platformName() != QLatin1String("minimal");
  const std::optional<std::uint64_t> limit = AddressSpaceLimit();
  KeepToOneArena(limit);
  const std::optional<std::string> refusal = AddressSpaceRefusal(limit);
  // Told where nobody sees a dialog: nothing is painted, no thread needed.
  if (refusal && !person) {
    tell(*refusal, false);
    return false;
  }
  // Without its painting threads no dialog can be shown either.
  if (!StartPaintingThreads()) {
    tell(refusal ? *refusal : PaintingThreadsRefusal(), false);
    return false;
  }
  if (refusal) {
    tell(*refusal, person);
    return false;
  }
  return true;
}

}  // namespace tarv
