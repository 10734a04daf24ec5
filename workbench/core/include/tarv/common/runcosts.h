// RunCosts: where a run's time goes, for the main job's benchmark. Nothing
// is counted unless a ledger is installed (the program never installs one;
// the cost is then one load per charged call). With a ledger, the outside
// libraries' binding charges each routine's time to its library, and the
// status dispatcher charges the GUI thread's handling of status messages
// (the log, the status bar, the events it hands over) to the log.
#pragma once

#include <array>
#include <mutex>

namespace tarv::runcosts {

enum class Part { StandIns, Kelvad2, Sandor, Log };
inline constexpr std::size_t PartCount = 4;

// Seconds: wall time and processor time. A charge made on the GUI thread
// (the thread that installed the ledger) counts that thread's processor
// time; one made on any other thread counts the processor time of the whole
// process less the GUI thread's, so that the threads a library starts for a
// call are the library's too (the GUI thread meanwhile handles the call's
// status messages, which are the log's).
struct Tally {
  double Wall = 0;
  double Cpu = 0;
};

class Ledger {
 public:
  void Add(Part What, Tally T);
  // The tallies since the last Take, each part's; the ledger starts again.
  std::array<Tally, PartCount> Take();

 private:
  std::mutex mutex_;
  std::array<Tally, PartCount> tallies_{};
};

// Installs the ledger the charges go to (nullptr: none). The calling
// thread is the GUI thread from now on.
void Install(Ledger* L);

// The GUI thread's processor time so far (0 without a ledger).
double GuiThreadCpu();

// Charges the wall and processor time (as Tally says) from its construction
// to its end to What, when a ledger is installed. A charge inside another
// one on the same thread counts in the outer one only.
class Charge {
 public:
  explicit Charge(Part What);
  ~Charge();
  Charge(const Charge&) = delete;
  Charge& operator=(const Charge&) = delete;

 private:
  Ledger* ledger_ = nullptr;
  bool gui_ = false;
  Part what_;
  double wall_ = 0;
  double cpu_ = 0;
};

}  // namespace tarv::runcosts
