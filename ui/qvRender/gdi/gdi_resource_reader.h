// Where the GDI image loader reads image files: the engine's resource lookup once it is
// installed, plain files until then.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/UiLib/Core/base/ui_string.h"

namespace UiLib {

// Reads the file `name` for a window of scale `windowScale` (0 while unset): its bytes, and
// the scale of the variant found (2.0 for a file from the 2x folder). False when not found.
using GdiResourceReader = bool (*)(const CUiString& name, float windowScale,
                                   std::vector<uint8_t>* bytes, float* variantScale);

// Null restores the plain file reader, which takes the name as a path at variant scale 1.
void SetGdiResourceReader(GdiResourceReader reader);
// The engine's resource lookup (the engine package for "lumo\..." names, then the program's
// loader), with the variant of the window's scale or the nearest one; then plain files.
bool ReadEngineResource(const CUiString& name, float windowScale, std::vector<uint8_t>* bytes,
                        float* variantScale);
bool ReadGdiResource(const CUiString& name, float windowScale, std::vector<uint8_t>* bytes,
                     float* variantScale);

}  // namespace UiLib
