#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/zqv/arguments.h"
#include "tools/zqv/console.h"
#include "tools/zqv/steps.h"

namespace zqv::cli {

// Lets a fax step take documents: each file of a fax step that is no T.4 page file is
// converted (tools/document) to page files in the folder `scratch` gives, the step's
// component list naming them; T.4 page files stay as they are. A file that is no document,
// holds no page or has a page that cannot be fitted is refused with its reason. Returns false
// when some file was refused: nothing is sent then.
// A build without the document library (with_documents/ or without_documents/, chosen by
// CMake) takes T.4 page files only, and refuses fax-receive into a PDF.
bool PrepareFaxFiles(std::vector<Step>& steps, const FaxPageOptions& options,
                     const std::function<std::filesystem::path()>& scratch, Console& console);

// The help's lines for what the FILES of a fax step may be in this build.
std::string FaxFilesHelp();

// Writes the PDF of a received fax's TIFF: `tiff` with the extension .pdf. The name taken, or
// std::runtime_error with the reason.
std::string WriteReceivedPdf(const std::string& tiff, zqv::TFileExisting how);

}  // namespace zqv::cli
