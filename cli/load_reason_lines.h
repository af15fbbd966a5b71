#pragma once

#include "foundation/load_error.h"

class InfoReport;

// The lines info adds for a load: "reason: TEXT" for a refusal, then "warning: TEXT" for each
// thing the load passed over, the first ten and "warning: and N more" after them; nothing for
// a clean load.
void PrintLoadReason(InfoReport& report, const LoadError& error);
