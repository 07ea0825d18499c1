// buildDocx: the Word kit package, assembled in memory. Eight entries in a fixed order, all
// deflated, with no dates anywhere, so the same kit and options always give the same bytes. The
// package has no styles, settings or theme parts: all formatting in the document is direct.
#include "docx.h"

#include "app.h"
#include "assets.h"
#include "blocks.h"
#include "document.h"
#include "media.h"
#include "package.h"
#include "zip.h"

namespace word {

namespace {

#define XML_DECLARATION "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
#define W_NS "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
#define R_NS "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
#define WP_NS "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"
#define A_NS "http://schemas.openxmlformats.org/drawingml/2006/main"
#define PIC_NS "http://schemas.openxmlformats.org/drawingml/2006/picture"
#define RELS_NS "http://schemas.openxmlformats.org/package/2006/relationships"

// The content types, with the image types after png when the document's pictures need them.
constexpr std::string_view kContentTypesStart = XML_DECLARATION
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Default Extension=\"png\" ContentType=\"image/png\"/>";
constexpr std::string_view kContentTypesEnd =
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/footer1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>"
    "<Override PartName=\"/docProps/core.xml\" "
    "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
    "</Types>";

constexpr std::string_view kPackageRels =
    XML_DECLARATION "<Relationships xmlns=\"" RELS_NS "\">"
                    "<Relationship Id=\"rId1\" Type=\"" R_NS "/officeDocument\" Target=\"word/document.xml\"/>"
                    "<Relationship Id=\"rId2\" "
                    "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
                    "Target=\"docProps/core.xml\"/>"
                    "</Relationships>";

constexpr std::string_view kDocumentRelsStart =
    XML_DECLARATION "<Relationships xmlns=\"" RELS_NS "\">"
                    "<Relationship Id=\"rIdFooter\" Type=\"" R_NS "/footer\" Target=\"footer1.xml\"/>";

constexpr std::string_view kFooterRels =
    XML_DECLARATION "<Relationships xmlns=\"" RELS_NS "\">"
                    "<Relationship Id=\"rIdEmblem\" Type=\"" R_NS "/image\" Target=\"media/emblem.png\"/>"
                    "</Relationships>";

constexpr std::string_view kCoreStart = XML_DECLARATION
    "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>";
constexpr std::string_view kCoreEnd = "</dc:title><dc:creator>Riddlehall של Orvalim</dc:creator></cp:coreProperties>";

// The footer paragraph: right to left, centred, a thin gold line above it. pBdr stands before bidi:
// ECMA-376 fixes the order of the paragraph properties.
constexpr std::string_view kFooterStart = XML_DECLARATION
    "<w:ftr xmlns:w=\"" W_NS "\" xmlns:r=\"" R_NS "\" xmlns:wp=\"" WP_NS "\">"
    "<w:p><w:pPr><w:pBdr><w:top w:val=\"single\" w:sz=\"6\" w:space=\"6\" w:color=\"E5C66E\"/></w:pBdr><w:bidi/>"
    "<w:spacing w:before=\"120\" w:after=\"0\"/><w:jc w:val=\"center\"/></w:pPr>";
constexpr std::string_view kFooterEnd = "</w:p></w:ftr>";

// The emblem, 260000 EMU (about 7.2 mm) square, inline with the credit.
constexpr std::string_view kEmblemRun =
    "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
    "<wp:extent cx=\"260000\" cy=\"260000\"/><wp:docPr id=\"1\" name=\"Orvalim\"/>"
    "<a:graphic xmlns:a=\"" A_NS "\"><a:graphicData uri=\"" PIC_NS "\"><pic:pic xmlns:pic=\"" PIC_NS "\">"
    "<pic:nvPicPr><pic:cNvPr id=\"1\" name=\"emblem.png\"/><pic:cNvPicPr/></pic:nvPicPr>"
    "<pic:blipFill><a:blip r:embed=\"rIdEmblem\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
    "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"260000\" cy=\"260000\"/></a:xfrm>"
    "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>"
    "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";

} // namespace

std::string footerXML() {
  std::string out(kFooterStart);
  out += kEmblemRun;
  run(out, "  ", 18, false, kGrey);
  // A right-to-left mark after the closing quote keeps it, and the dot after it, with the Hebrew:
  // otherwise both join the Latin name and the web address into one left-to-right stretch, and the
  // quotes land on the wrong sides of the name.
  std::string credit = "חדר הבריחה נוצר בחינם בתוכנה של \"Orvalim\"\u200F · ";
  credit += ::kMakerAddress; // the host's maker web address, the same one the print page shows
  run(out, credit, 18, false, kGrey);
  out += kFooterEnd;
  return out;
}

std::string coreXML(std::string_view title) {
  std::string out(kCoreStart);
  escape(out, title);
  out += kCoreEnd;
  return out;
}

} // namespace word

Error buildDocx(const Kit &kit, const PrintOptions &options, std::string &out) {
  return buildDocx(kit, options, word::PictureReader(), out);
}

Error buildDocx(const Kit &kit, const PrintOptions &options, const word::PictureReader &pictures, std::string &out) {
  using namespace word;
  Media media;
  media.read = pictures;
  const std::string document = documentXML(kit, options, media);
  const std::string footer = footerXML();
  const std::string core = coreXML(kit.title);
  const std::string types = std::string(kContentTypesStart) + imageContentTypes(media) + std::string(kContentTypesEnd);
  const std::string rels = std::string(kDocumentRelsStart) + imageRelationships(media) + "</Relationships>";
  const std::string_view parts[] = {types, kPackageRels, core, rels, kFooterRels, document, footer, assets::emblemPng};
  static_assert(std::size(parts) == std::size(kEntryNames));

  std::string package;
  size_t images = 0;
  for (const Image &image : media.images) images += image.bytes.size();
  package.reserve(document.size() / 6 + assets::emblemPng.size() + images + 8192);
  ZipWriter zip(package);
  Error err;
  for (size_t i = 0; i < std::size(parts) && !err; ++i) err = zip.add(kEntryNames[i], parts[i]);
  // the pictures after the emblem, in the order the document first shows them
  for (size_t i = 0; i < media.images.size() && !err; ++i)
    err = zip.add(imageEntry(media.images[i]), media.images[i].bytes);
  if (!err) err = zip.close();
  if (err) {
    out.clear();
    return err;
  }
  out = std::move(package);
  return Error();
}

Error buildDocx(const Kit &kit, bool guide, bool pages, bool keys, bool hints, bool labels, bool diploma,
                std::string &out) {
  PrintOptions o;
  o.guide = guide, o.pages = pages, o.keys = keys, o.hints = hints, o.labels = labels, o.diploma = diploma;
  return buildDocx(kit, o, out);
}
