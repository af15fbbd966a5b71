#pragma once

#include "foundation/load_error.h"
#include "image/load_context.h"

#include <cstdint>

// DirectX .x files in the text form "xof 0303txt 0032": at least 17 bytes whose first 16
// characters are the signature in any letter case.
bool IsXFile(const uint8_t* bytes, uint32_t size);
// Tells the user that a DirectX file in binary or compressed form is not read, and says which
// form it has, also as the reason in error; nothing for other bytes.
void ReportUnreadXForm(const char* name, const uint8_t* bytes, uint32_t size, LoadError& error);

// Builds a model of the context's stores: one mesh per Mesh template, moved by the matrices of
// its frames, one material per Material template with its texture picture from the file's
// folder, and skin weights as blend bytes. The model index, or -1. Each count or list the text
// holds less of than it says is a warning, with its line.
int32_t LoadXFile(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                  LoadError& error);
