// The harness's entry points bound to Kelvad2's exports. Header only: for the
// targets that link libkelvad2.so (the testsupport library itself does not).
#pragma once

#include "kelvad2.h"
#include "testsupport/chain.h"

namespace testsupport {

inline EntryPoints kelvad2entries() {
  EntryPoints e;
  e.datename = &datename_;
  e.cpffsrom = &cpffsrom_;
  e.elmpout1 = &elmpout1_;
  e.ecsqfpos = &ecsqfpos_;
  e.elmpout2 = &elmpout2_;
  e.lumpout1 = &lumpout1_;
  e.csqfposr = &csqfposr_;
  e.lumpout2 = &lumpout2_;
  return e;
}

}  // namespace testsupport
