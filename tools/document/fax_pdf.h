#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zqv/tool_support.h"

namespace zqv::document {

// The fax pages of a TIFF as a PDF: each page's CCITT image as it was received (only put in
// the bit order PDF reads), shown at the page's size from its resolution. TDocumentRefused
// when the TIFF holds a page that is not a one-strip CCITT Group 3 or 4 image.
std::vector<std::uint8_t> FaxPdfFromTiff(const std::vector<std::uint8_t>& tiff);

// Reads the TIFF file and writes the PDF beside it (TStagedFile); returns the name it took.
// EWriteError when it cannot be written.
std::string WriteFaxPdf(const std::string& tiffFile, const std::string& pdfFile,
                        zqv::TFileExisting how);

}  // namespace zqv::document
