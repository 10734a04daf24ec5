// Collects the window texts that Kelvad2 sends to one window handle.
#pragma once

#include "testsupport/windowlog.h"

using testsupport::WindowLog;
