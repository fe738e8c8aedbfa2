#pragma once

#include "tools/document/gray_image.h"
#include "zqv/tool_support.h"

namespace zqv::document {

// How grey becomes black and white: a threshold suits text and line art, error diffusion
// (Floyd and Steinberg) photos. Auto chooses from the picture.
enum class TTone { Auto, Threshold, Dither };

// Whether the picture has so many mid greys that it is a photo rather than text or line art.
bool LooksLikePhoto(const TGrayImage& image);

// Black where the grey is darker than the middle, or diffused.
zqv::TBilevelPage ToBilevel(const TGrayImage& image, TTone tone);

}  // namespace zqv::document
