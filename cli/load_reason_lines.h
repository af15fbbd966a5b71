#pragma once

#include "foundation/load_error.h"

struct CommandContext;

// The lines info adds for a load: "reason: TEXT" for a refusal, "warning: TEXT" for the first
// thing a load that went on passed over; nothing for a clean load.
void PrintLoadReason(CommandContext& context, const LoadError& error);
