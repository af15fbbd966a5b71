#pragma once

#include "scene/vertex_programs.h"

// The GLSL 330 text of the renderer's nine programs by name ("vs20_LitGeneric" and so on);
// null for a name that is not one of them. The device puts its prelude before the text.
const char* ShaderProgramSource(const char* name);
