#pragma once

#include "render/gpu/headless_context.h"

// The command line's one GL context, made on first use and kept until the process ends, and
// current on return; null when EGL gives none.
gpu::HeadlessContext* SharedContext();
