// The pass preparations of module cpfsr_main. Both work on the lake
// directory of the current call (fcstutil's thislakedir) and the error
// state: on failure errorlevel is set, the message and the routine's
// traceback line are sent, and the files left open are closed by the
// caller's end.
#pragma once

namespace kelvad2 {

// Evaporation pass: EBSNNM checked, EVPPARAM.<code> set to the scenario
// period, the EBSNNM descriptor moved to 7.
void do_evap();

// Runoff pass: BSNNM checked (descriptor 0 or above 5, newest meteorological
// and lumped data both on the same day, not before the forecast start), the
// scenario period checked against <code>01.CLM, then for every subbasin
// PARAM<nn>.INT (name, area, forecast period, parameters) and BNDCND<nn>.INT
// (forecast start and the storages of that day from <code><nn>.SUM); the
// BSNNM descriptor moved to 7. No entry point calls it.
void do_run();

}  // namespace kelvad2
