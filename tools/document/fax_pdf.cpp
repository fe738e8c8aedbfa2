#include "tools/document/fax_pdf.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tools/document/document_refused.h"
#include "tools/document/memory_tiff.h"

namespace zqv::document {

namespace {

struct TPdfPage {
  std::string image;  // the CCITT data, first bit in the high bit
  int k = 0;          // the CCITTFaxDecode K: 0 MH, 1 MR, -1 Group 4
  std::uint32_t width = 0;
  std::uint32_t rows = 0;
  double xDpi = 204;
  double yDpi = 196;
};

std::uint8_t Reversed(std::uint8_t b) {
  b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

double Dpi(TIFF* tif, ttag_t tag, double otherwise) {
  float value = 0;
  std::uint16_t unit = RESUNIT_INCH;
  if (TIFFGetField(tif, tag, &value) != 1 || value <= 0) return otherwise;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  return unit == RESUNIT_CENTIMETER ? value * 2.54 : value;
}

TPdfPage ReadPage(TIFF* tif, int number) {
  TPdfPage page;
  std::uint16_t compression = COMPRESSION_NONE;
  std::uint16_t fillOrder = FILLORDER_MSB2LSB;
  std::uint32_t options = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &page.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &page.rows);
  const std::string which = "page " + std::to_string(number);
  if (compression == COMPRESSION_CCITTFAX3) {
    TIFFGetField(tif, TIFFTAG_GROUP3OPTIONS, &options);
    page.k = (options & GROUP3OPT_2DENCODING) != 0 ? 1 : 0;
  } else if (compression == COMPRESSION_CCITTFAX4) {
    page.k = -1;
  } else {
    throw TDocumentRefused(which + " is no CCITT Group 3 or 4 image");
  }
  if (TIFFNumberOfStrips(tif) != 1 || page.width == 0 || page.rows == 0) {
    throw TDocumentRefused(which + " is not one strip of lines");
  }
  page.image.resize(static_cast<std::size_t>(TIFFRawStripSize(tif, 0)));
  if (TIFFReadRawStrip(tif, 0, page.image.data(), static_cast<tmsize_t>(page.image.size())) !=
      static_cast<tmsize_t>(page.image.size())) {
    throw TDocumentRefused(which + " cannot be read");
  }
  if (fillOrder == FILLORDER_LSB2MSB) {
    for (char& c : page.image) c = static_cast<char>(Reversed(static_cast<std::uint8_t>(c)));
  }
  page.xDpi = Dpi(tif, TIFFTAG_XRESOLUTION, 204);
  page.yDpi = Dpi(tif, TIFFTAG_YRESOLUTION, 196);
  return page;
}

std::string Number(double v) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.2f", v);
  return text.data();
}

class TPdfWriter {
 public:
  // Objects 1 and 2 are the catalogue and the page tree.
  int Reserve() { return ++objects_; }
  void Object(int number, const std::string& body) {
    offsets_.resize(static_cast<std::size_t>(objects_) + 1, 0);
    offsets_[static_cast<std::size_t>(number)] = out_.size();
    out_ += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  void Stream(int number, const std::string& dictionary, const std::string& data) {
    Object(number, "<< " + dictionary + " /Length " + std::to_string(data.size()) +
                       " >>\nstream\n" + data + "\nendstream");
  }
  std::vector<std::uint8_t> Finish(int root) {
    const std::size_t xref = out_.size();
    out_ += "xref\n0 " + std::to_string(objects_ + 1) + "\n0000000000 65535 f \n";
    for (int i = 1; i <= objects_; ++i) {
      std::array<char, 24> line{};
      std::snprintf(line.data(), line.size(), "%010zu 00000 n \n",
                    offsets_[static_cast<std::size_t>(i)]);
      out_ += line.data();
    }
    out_ += "trailer\n<< /Size " + std::to_string(objects_ + 1) + " /Root " + std::to_string(root) +
            " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return {out_.begin(), out_.end()};
  }

 private:
  std::string out_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets_;
  int objects_ = 0;
};

}  // namespace

std::vector<std::uint8_t> FaxPdfFromTiff(const std::vector<std::uint8_t>& tiff) {
  TMemoryTiff file(tiff);
  TIFF* tif = file.Handle();
  std::vector<TPdfPage> pages;
  do {
    pages.push_back(ReadPage(tif, static_cast<int>(pages.size()) + 1));
  } while (TIFFReadDirectory(tif));

  TPdfWriter pdf;
  const int catalogue = pdf.Reserve();
  const int tree = pdf.Reserve();
  std::string kids;
  for (const TPdfPage& page : pages) {
    const int pageObject = pdf.Reserve();
    const int content = pdf.Reserve();
    const int image = pdf.Reserve();
    const double width = page.width / page.xDpi * 72;
    const double height = page.rows / page.yDpi * 72;
    kids += std::to_string(pageObject) + " 0 R ";
    pdf.Object(pageObject, "<< /Type /Page /Parent " + std::to_string(tree) +
                               " 0 R /MediaBox [0 0 " + Number(width) + " " + Number(height) +
                               "] /Resources << /XObject << /Im0 " + std::to_string(image) +
                               " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>");
    pdf.Stream(content, "", "q " + Number(width) + " 0 0 " + Number(height) + " 0 0 cm /Im0 Do Q");
    // The EOLs of Group 3 lines may follow fill bits; Group 4 has none.
    const std::string eol = page.k >= 0 ? " /EndOfLine true" : "";
    pdf.Stream(image,
               "/Type /XObject /Subtype /Image /Width " + std::to_string(page.width) + " /Height " +
                   std::to_string(page.rows) +
                   " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode"
                   " /DecodeParms << /K " +
                   std::to_string(page.k) + " /Columns " + std::to_string(page.width) + " /Rows " +
                   std::to_string(page.rows) + eol + " >>",
               page.image);
  }
  pdf.Object(catalogue, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
  pdf.Object(tree,
             "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  return pdf.Finish(catalogue);
}

std::string WriteFaxPdf(const std::string& tiffFile, const std::string& pdfFile,
                        zqv::TFileExisting how) {
  std::ifstream in(tiffFile, std::ios::binary);
  if (!in) throw zqv::EWriteError("cannot read '" + tiffFile + "'");
  const std::vector<std::uint8_t> tiff{std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>()};
  std::vector<std::uint8_t> pdf;
  try {
    pdf = FaxPdfFromTiff(tiff);
  } catch (const std::exception& e) {
    throw zqv::EWriteError("cannot make '" + pdfFile + "' of '" + tiffFile + "': " + e.what());
  }
  zqv::TStagedFile staged(pdfFile);
  staged.Append(pdf);
  return staged.Publish(how);
}

}  // namespace zqv::document
