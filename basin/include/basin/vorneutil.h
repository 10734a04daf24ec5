// Module vorneutil: calendar arithmetic, unit bookkeeping and file operations,
// text, command-line and path helpers.
#pragma once

#include "basin/vorneutil_calendar.h"
#include "basin/vorneutil_files.h"
#include "basin/vorneutil_text.h"
