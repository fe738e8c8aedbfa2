#pragma once

#include "tools/document/fax_format.h"
#include "tools/document/gray_image.h"

namespace zqv::document {

// The picture at fax resolution: its own size where it fits the fax line (215 mm) and the
// paper's length (a picture whose file names no resolution is taken to fill the line), else
// scaled down to fit, centred on the 1728 pixels. A box filter averages what
// is scaled down. TDocumentRefused when nothing of it would be left.
TGrayImage FitToFax(const TGrayImage& image, const TFaxFormat& format);

}  // namespace zqv::document
